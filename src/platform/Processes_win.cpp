#include "platform/Processes.h"

#include "platform/ProcessIds.h"

#include "platform/Win32_win.h"

#include <optional>
#include <tlhelp32.h>

namespace k4::platform {

namespace {

std::string AfterLastSeparator(const std::wstring& path)
{
    const std::size_t separator = path.find_last_of(L"\\/");
    return Narrow(separator == std::wstring::npos ? path : path.substr(separator + 1));
}

// The file name of the process's image; nothing when the process may not be
// asked (another user's) or has gone.
std::optional<std::string> ImageName(DWORD pid)
{
    const Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process.Valid())
        return std::nullopt;
    std::wstring path(32768, L'\0');
    DWORD length = static_cast<DWORD>(path.size());
    if (!::QueryFullProcessImageNameW(process.Get(), 0, path.data(), &length))
        return std::nullopt;
    path.resize(length);
    return AfterLastSeparator(path);
}

} // namespace

std::vector<std::string> ProcessSnapshot()
{
    std::vector<std::string> names;
    const Handle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.Valid())
        return names;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more; more = ::Process32NextW(snapshot.Get(), &entry)) {
        // The snapshot's name may be cut short; the image path is not.
        auto name = ImageName(entry.th32ProcessID);
        if (!name)
            name = AfterLastSeparator(entry.szExeFile);
        if (!name->empty())
            names.push_back(std::move(*name));
    }
    return names;
}

uint32_t CurrentProcessId()
{
    return ::GetCurrentProcessId();
}

bool ProcessHasEnded(uint32_t pid)
{
    const Handle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (!process.Valid())
        return ::GetLastError() == ERROR_INVALID_PARAMETER; // no such process
    return ::WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0;
}

} // namespace k4::platform
