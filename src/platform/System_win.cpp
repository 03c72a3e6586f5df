#include "platform/System.h"

#include "platform/Exceptions.h"
#include "platform/Paths.h"
#include "platform/SystemPrimitives.h"
#include "platform/Win32_win.h"

#include <bcrypt.h>

namespace k4::platform {

void RandomBytes(uint8_t* buffer, std::size_t size)
{
    const NTSTATUS status =
        ::BCryptGenRandom(nullptr, buffer, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0)
        throw EInOutError("No random data: BCryptGenRandom failed with status " + std::to_string(status));
}

std::string OperatingSystemVersion()
{
    // GetVersionEx answers what the program's manifest claims; ntdll the truth.
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const auto get =
        ntdll ? reinterpret_cast<GetVersion>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")))
              : nullptr;
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!get || get(&info) != 0)
        return {};
    return "Windows " + std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + "." +
           std::to_string(info.dwBuildNumber);
}

std::string ProgramPath()
{
    std::wstring path(32768, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length < path.size() ? length : 0);
    return Narrow(path);
}

std::string SystemErrorText(long code)
{
    return ErrorText(static_cast<DWORD>(code));
}

std::string SetModifiedTime(std::string_view path, std::time_t seconds, int milliseconds)
{
    // FILETIME counts 100 ns from 1601.
    const uint64_t ticks = (static_cast<uint64_t>(seconds) + 11644473600ULL) * 10000000ULL +
                           static_cast<uint64_t>(milliseconds) * 10000ULL;
    const FILETIME written{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    const Handle file(::CreateFileW(ResolvePath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.Valid() || !::SetFileTime(file.Get(), nullptr, nullptr, &written))
        return LastErrorText();
    return {};
}

std::tm LocalTime(std::time_t seconds)
{
    std::tm local{};
    ::localtime_s(&local, &seconds);
    return local;
}

} // namespace k4::platform
