// A small Windows program for the platform tests, started by them:
//   echo FILE ARG...   writes each ARG as it arrived, each ended by a NUL, then ends with 7
//   sleep MS           sleeps
//   tree PIDFILE       starts a sleeping copy of itself, writes its id, sleeps until killed
//   hold FILE SHARING READY  opens FILE for reading, sharing what SHARING names
//                      ("-", or letters of r, w, d), creates READY, sleeps until killed
// Its version resource (TestChild.rc) is what the version reader reads.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::string Utf8(const wchar_t* text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0'); // the NUL ends each argument
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), size, nullptr, nullptr);
    return narrow;
}

bool WriteTo(const wchar_t* path, const std::string& content)
{
    const HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool ok = file != INVALID_HANDLE_VALUE &&
                    ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    ::CloseHandle(file);
    return ok;
}

int StartSleepingCopy(const wchar_t* pidFile)
{
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\" sleep 300000";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return 2;
    if (!WriteTo(pidFile, std::to_string(started.dwProcessId)))
        return 2;
    ::Sleep(INFINITE);
    return 0;
}

// Another program holding a file open, as an editor or a reader does.
int Hold(const wchar_t* path, const std::wstring& sharing, const wchar_t* ready)
{
    DWORD share = 0;
    for (const wchar_t c : sharing)
        share |= c == L'r' ? FILE_SHARE_READ : c == L'w' ? FILE_SHARE_WRITE : c == L'd' ? FILE_SHARE_DELETE : 0;
    const HANDLE file =
        ::CreateFileW(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE || !WriteTo(ready, "held"))
        return 2;
    ::Sleep(INFINITE);
    return 0;
}

} // namespace

int main()
{
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!argv || count < 3)
        return 1;
    const std::wstring mode = argv[1];
    if (mode == L"sleep") {
        ::Sleep(static_cast<DWORD>(std::stoul(argv[2])));
        return 0;
    }
    if (mode == L"tree")
        return StartSleepingCopy(argv[2]);
    if (mode == L"hold" && count == 5)
        return Hold(argv[2], argv[3], argv[4]);
    std::string echoed;
    for (int i = 3; i < count; ++i)
        echoed += Utf8(argv[i]);
    return mode == L"echo" && WriteTo(argv[2], echoed) ? 7 : 1;
}
