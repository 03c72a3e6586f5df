#include "HeldFile_win.h"

#include "platform/StartProgram_win.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace k4::test {

std::string TestChildProgram()
{
    std::string path = K4_TEST_CHILD;
    if (path.starts_with('/'))
        path.insert(0, "Z:"); // a path of the Linux side, as wine shows it
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

HeldFile::HeldFile(const std::filesystem::path& file, const std::string& sharing)
{
    std::filesystem::path ready = file;
    ready += ".held";
    const std::string failure = platform::StartProgram(
        TestChildProgram(), {"hold", platform::Narrow(file.wstring()), sharing, platform::Narrow(ready.wstring())}, 0,
        holder_);
    if (!failure.empty())
        throw std::runtime_error("cannot start the holder: " + failure);
    // Ready once the holder has written and closed its mark, which can then go.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::error_code ec;
    while (!std::filesystem::remove(ready, ec)) {
        DWORD code = 0;
        if (std::chrono::steady_clock::now() > deadline ||
            (::GetExitCodeProcess(holder_.hProcess, &code) && code != STILL_ACTIVE)) {
            Stop();
            throw std::runtime_error("the holder did not open " + file.string());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

HeldFile::~HeldFile()
{
    Stop();
}

void HeldFile::Stop()
{
    if (!holder_.hProcess)
        return;
    ::TerminateProcess(holder_.hProcess, 1);
    ::WaitForSingleObject(holder_.hProcess, INFINITE);
    ::CloseHandle(holder_.hProcess);
    ::CloseHandle(holder_.hThread);
    holder_.hProcess = nullptr;
}

} // namespace k4::test
