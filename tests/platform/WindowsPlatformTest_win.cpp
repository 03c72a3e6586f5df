// What the platform layer does on Windows itself (run under wine here): the
// Windows environment, processes, version resources, access lists, locks.
#include "platform/Environment.h"
#include "platform/Exceptions.h"
#include "platform/FileContent.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/PrivateFile.h"
#include "platform/Processes.h"
#include "platform/ProgramRun.h"
#include "platform/StartProgram_win.h"
#include "platform/System.h"
#include "platform/VersionResource.h"
#include "platform/Win32_win.h"

#include "HeldFile_win.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace k4::platform {
namespace {

using test::HeldFile;
using test::ReadFile;
using test::TestChildProgram;
using test::TempDir;

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A copy of the child program under the given name, sleeping until the end of the scope.
class RunningCopy {
public:
    explicit RunningCopy(const std::filesystem::path& exe)
    {
        std::filesystem::copy_file(TestChildProgram(), exe);
        failure_ = StartProgram(exe.string(), {"sleep", "60000"}, 0, started_);
    }
    ~RunningCopy() { Stop(); }
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;
    const std::string& Failure() const { return failure_; }
    void Stop()
    {
        if (!failure_.empty() || !started_.hProcess)
            return;
        ::TerminateProcess(started_.hProcess, 1);
        ::WaitForSingleObject(started_.hProcess, INFINITE);
        ::CloseHandle(started_.hProcess);
        ::CloseHandle(started_.hThread);
        started_.hProcess = nullptr;
    }

private:
    PROCESS_INFORMATION started_{};
    std::string failure_;
};

TEST(WindowsPlatformTest, AClientStartedAsK4ClientExeRunsUntilItIsStopped)
{
    TempDir dir;
    RunningCopy client(dir.Path() / "K4Client.exe");
    ASSERT_EQ(client.Failure(), "");
    EXPECT_TRUE(Contains(ProcessSnapshot(), "K4Client.exe"));
    client.Stop();
    EXPECT_FALSE(Contains(ProcessSnapshot(), "K4Client.exe"));
}

TEST(WindowsPlatformTest, TheInstallationFoldersComeFromTheWindowsEnvironment)
{
    const std::string programFiles = GetEnv("ProgramFiles");
    const std::string windows = GetEnv("WINDIR"); // set as "windir": names ignore case
    EXPECT_TRUE(programFiles.ends_with("\\Program Files")) << programFiles;
    EXPECT_TRUE(DirectoryExists(programFiles)) << programFiles;
    EXPECT_TRUE(DirectoryExists(windows)) << windows;
    EXPECT_TRUE(FileExists(windows + "/SYSTEM32/kernel32.DLL")) << windows;
    EXPECT_EQ(GetEnv("k4 no such variable"), "");
}

TEST(WindowsPlatformTest, ReadsTheVersionResourceOfARealProgram)
{
    EXPECT_EQ(ReadFileVersion(TestChildProgram()), "4.2.0.17");
    EXPECT_TRUE(ProgramPath().ends_with("platform_tests.exe")) << ProgramPath();
}

TEST(WindowsPlatformTest, ArgumentsArriveAsGivenAndTheExitCodeComesBack)
{
    TempDir dir;
    const std::string out = (dir.Path() / "args").string();
    const std::vector<std::string> tricky = {"plain",
                                             "two words",
                                             "",
                                             "say \"hi\"",
                                             "trailing\\",
                                             "C:\\Program Files\\",
                                             "\\\\server\\share\\",
                                             "a\\\\\"b",
                                             "tab\there",
                                             "\"",
                                             "\\",
                                             "ümlaut ő",
                                             "%PATH%",
                                             "& echo injected"};
    std::vector<std::string> arguments = {"echo", out};
    arguments.insert(arguments.end(), tricky.begin(), tricky.end());
    EXPECT_EQ(RunProgramAndWait(TestChildProgram(), arguments, 20000), 7);
    std::string expected;
    for (const std::string& argument : tricky)
        expected += argument + '\0';
    EXPECT_EQ(ReadFile(out), expected);
    EXPECT_THROW(RunProgramAndWait("C:\\no such folder\\handler.exe", {}, 1000), EFOpenError);
}

TEST(WindowsPlatformTest, TheWholeTreeEndsAtTheTimeOut)
{
    TempDir dir;
    const std::string pidFile = (dir.Path() / "grandchild").string();
    EXPECT_EQ(RunProgramAndWait(TestChildProgram(), {"tree", pidFile}, 10000), std::nullopt);
    const std::string written = ReadFile(pidFile);
    ASSERT_FALSE(written.empty()) << "the child started no grandchild in time";
    const DWORD pid = static_cast<DWORD>(std::stoul(written));
    const HANDLE grandchild = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (grandchild) { // gone already, or ending
        EXPECT_EQ(::WaitForSingleObject(grandchild, 5000), WAIT_OBJECT_0) << "the grandchild outlives the time-out";
        ::CloseHandle(grandchild);
    }
}

TEST(WindowsPlatformTest, AReplacementIsAtomicAndReadersKeepWhatTheyOpened)
{
    TempDir dir;
    const std::string path = dir.Write("K4Client.INI", "[Client]\nServer=old\n");
    const HANDLE reader =
        ::CreateFileW(std::filesystem::path(path).c_str(), GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    IniFile(path).WriteString("Client", "Server", "new");
    char buffer[64] = {};
    DWORD got = 0;
    ::ReadFile(reader, buffer, sizeof buffer, &got, nullptr);
    ::CloseHandle(reader);
    EXPECT_EQ(std::string(buffer, got), "[Client]\nServer=old\n");
    EXPECT_EQ(IniFile(path).ReadString("client", "SERVER", ""), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1)
        << "a temporary copy stays";
    EXPECT_THROW(WriteFileAtomically(dir.Str(), "x"), EInOutError); // a folder is not replaced
}

// Another program holding a file: a replacement waits briefly for it to let
// go; a holder that lets others write but not delete gets the new bytes in
// the file it holds; one that lets nothing in is named with the system's reason.
TEST(WindowsPlatformTest, WritesWaitForAHolderOrWriteIntoTheFileItHolds)
{
    TempDir dir;
    const std::string path = dir.Write("reportEvents.lck", "PC1");
    {
        const HeldFile reader(path, "rw");
        WriteFileAtomically(path, "");
        EXPECT_EQ(ReadFile(path), "");
        WriteFileAtomically(path, "PC2");
        EXPECT_EQ(ReadFile(path), "PC2");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1)
        << "a temporary copy stays";
    auto briefReader = std::make_unique<HeldFile>(path, "r");
    std::thread release([&] {
        ::Sleep(300);
        briefReader.reset();
    });
    WriteFileAtomically(path, "PC3");
    release.join();
    EXPECT_EQ(ReadFile(path), "PC3");

    const HeldFile editor(path, "-");
    for (const auto& attempt :
         std::vector<std::function<void()>>{[&] { ReadWholeFile(path); }, [&] { WriteFileAtomically(path, "PC4"); }}) {
        try {
            attempt();
            ADD_FAILURE() << "a file held without sharing was used";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find(path), std::string::npos) << e.Message();
        }
    }
    EXPECT_NE(IniFile(path).ReadProblem().find(path), std::string::npos);
}

TEST(WindowsPlatformTest, SocketErrorsAreInTheSystemsWords)
{
    const std::string refused = SystemErrorText(WSAECONNREFUSED);
    EXPECT_NE(refused.find("refused"), std::string::npos) << refused;
    EXPECT_EQ(SystemErrorText(ERROR_SHARING_VIOLATION), ErrorText(ERROR_SHARING_VIOLATION));
}

// A second writer waits for the first, whether the file exists or not yet;
// readers do not wait.
TEST(WindowsPlatformTest, TheUpdateLockHoldsOffAnotherWriterButNoReader)
{
    TempDir dir;
    for (const bool exists : {true, false}) {
        const std::string path = (dir.Path() / (exists ? "present.ini" : "absent.ini")).string();
        if (exists)
            WriteFileAtomically(path, "[A]\nx=1\n");
        std::atomic<bool> released{false}, secondIn{false};
        std::thread second;
        {
            FileUpdateLock first(path);
            second = std::thread([&] {
                FileUpdateLock lock(path);
                secondIn = true;
                EXPECT_TRUE(released.load()) << "both writers held the lock";
            });
            if (exists) {
                EXPECT_EQ(ReadWholeFile(path), "[A]\nx=1\n");
            }
            ::Sleep(300);
            EXPECT_FALSE(secondIn.load());
            released = true;
        }
        second.join();
        EXPECT_TRUE(secondIn.load());
    }
}

// Lets everyone read the file, as a file left in a shared folder may.
void OpenToEveryone(const std::string& path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;FA;;;WD)", SDDL_REVISION_1, &descriptor,
                                                                       nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    std::wstring wide = std::filesystem::path(path).wstring();
    EXPECT_EQ(::SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl,
                                      nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
    ::LocalFree(descriptor);
}

TEST(WindowsPlatformTest, ATokenFileOthersMayReadIsRefused)
{
    TempDir dir;
    const std::string token = (dir.Path() / "service.token").string();
    WriteNewFile(token, "s3cret", 0600);
    EXPECT_EQ(ReadPrivateFile(token, 1024), "s3cret");
    OpenToEveryone(token);
    try {
        ReadPrivateFile(token, 1024);
        ADD_FAILURE() << "a token everyone may read was read";
    } catch (const EFOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("service.token"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("s3cret"), std::string::npos) << e.what();
    }
    // A private copy written over it is its owner's only again.
    WritePrivateFileAtomically(token, [](const ContentSink& sink) { sink("renewed"); });
    EXPECT_EQ(ReadPrivateFile(token, 1024), "renewed");
}

} // namespace
} // namespace k4::platform
