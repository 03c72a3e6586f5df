// Atomic replacement and whole-file reads against special files, a writer
// killed mid-write, another user's view of the temporary copy, and a second
// writer of the same INI file.
#include "platform/Exceptions.h"
#include "platform/FileContent.h"
#include "platform/IniFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>

namespace k4::platform {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void ExpectRefusedWrite(const std::string& path)
{
    try {
        WriteFileAtomically(path, "report");
        ADD_FAILURE() << "written: " << path;
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "Cannot write file \"" + path + "\". It is not a regular file, so it is not replaced");
    }
}

TEST(WriteFileAtomically, ASpecialFileIsNeverReplaced)
{
    TempDir dir;
    const std::string fifo = dir.Str() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir.Path() / "folder");
    fs::create_symlink(fifo, dir.Path() / "link-to-pipe");
    ExpectRefusedWrite(fifo);
    ExpectRefusedWrite(dir.Str() + "/folder");
    ExpectRefusedWrite(dir.Str() + "/link-to-pipe");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "link-to-pipe"));
    // A device node as /dev/null is one; making one needs root.
    const std::string null = dir.Str() + "/null";
    if (::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
        ExpectRefusedWrite(null);
        EXPECT_TRUE(fs::is_character_file(null));
    }
    EXPECT_EQ(Entries(dir.Path()).size(), fs::exists(null) ? 4u : 3u); // no temporary left
}

// "--report /dev/stdout >> log" means the log's end, and a pipe's reader
// waits for the text: both are written in place.
TEST(WriteFileAtomically, AStreamNamedThroughProcIsWrittenInPlace)
{
    TempDir dir;
    const std::string log = dir.Write("k4.log", "earlier run\n");
    const int appending = ::open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(appending, 0);
    WriteFileAtomically("/dev/fd/" + std::to_string(appending), "report\n");
    WriteFileAtomically("/proc/self/fd/" + std::to_string(appending), "again\n");
    ::close(appending);
    EXPECT_EQ(ReadFile(log), "earlier run\nreport\nagain\n");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"k4.log"});

    // "> out.txt": what the program writes to the descriptor next follows.
    const std::string out = dir.Write("out.txt", "");
    const int truncated = ::open(out.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(truncated, 0);
    WriteFileAtomically("/dev/fd/" + std::to_string(truncated), "report\n");
    ASSERT_EQ(::write(truncated, "status\n", 7), 7);
    ::close(truncated);
    EXPECT_EQ(ReadFile(out), "report\nstatus\n");

    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    WriteFileAtomically("/dev/fd/" + std::to_string(pipe[1]), "through the pipe");
    ::close(pipe[1]);
    char buffer[64] = {};
    EXPECT_EQ(::read(pipe[0], buffer, sizeof buffer - 1), 16);
    EXPECT_STREQ(buffer, "through the pipe");
    ::close(pipe[0]);
}

// A child rewrites a mode-0600 file again and again while the parent looks at
// every other entry of the folder and kills the child now and then.
TEST(WriteFileAtomically, TemporaryCopiesShowNoMoreAndOutliveNoKilledWriter)
{
    TempDir dir;
    const std::string secret = dir.Write("secret.INI", "[Key]\r\nx=1\r\n");
    ::chmod(secret.c_str(), 0600);
    const std::string content(8 * 1024 * 1024, 'k');
    const mode_t umask = ::umask(022);
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL); // ends with a test that failed
            for (;;)
                WriteFileAtomically(secret, content);
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(40 + 7 * round);
        while (std::chrono::steady_clock::now() < until) {
            for (const std::string& name : Entries(dir.Path())) {
                struct stat info {};
                if (name != "secret.INI" && ::stat((dir.Path() / name).c_str(), &info) == 0) {
                    EXPECT_EQ(info.st_mode & 0077, 0u) << name << " is open to others";
                }
            }
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    ::umask(umask);
    // A writer killed between naming its copy and the rename leaves it; the
    // next write clears what dead writers left.
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    dir.Write(".k4write." + std::to_string(dead) + "-7.tmp", "left by a dead writer");
    dir.Write(".k4write." + std::to_string(::getpid()) + "-999.tmp", "a live writer's");
    WriteFileAtomically(secret, "[Key]\r\nx=2\r\n");
    EXPECT_TRUE(fs::remove(dir.Path() / (".k4write." + std::to_string(::getpid()) + "-999.tmp"))); // kept
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"secret.INI"});
    EXPECT_EQ(fs::status(secret).permissions(), fs::perms(0600));
}

TEST(WriteFileAtomically, NamesOfTheLongestLengthAreWrittenAndReplaced)
{
    TempDir dir;
    const std::string path = (dir.Path() / std::string(255, 'n')).string();
    WriteFileAtomically(path, "first");
    WriteFileAtomically(path, [](const ContentSink& sink) { sink("second"); });
    EXPECT_EQ(ReadWholeFile(path), "second");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{std::string(255, 'n')});
}

TEST(WriteFileAtomically, AFailedWriteLeavesNoTemporary)
{
    TempDir dir;
    const std::string path = dir.Write("full.txt", "kept");
    // A file size limit below the content fails the write half way.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            4096, 4096
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            WriteFileAtomically(path, std::string(100000, 'x'));
        } catch (const EInOutError&) {
            ::_exit(7);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(ReadFile(path), "kept");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"full.txt"});
}

void ExpectUnreadable(const std::string& path, const std::string& reason)
{
    try {
        ReadWholeFile(path);
        ADD_FAILURE() << "read: " << path;
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + path + "\". " + reason);
    }
}

TEST(ReadWholeFile, OnlyRegularFilesOfBoundedSize)
{
    TempDir dir;
    const std::string fifo = dir.Str() + "/OrvaneLogging.INI";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ExpectUnreadable(fifo, "It is not a regular file"); // no writer: must not wait
    ExpectUnreadable("/dev/zero", "It is not a regular file");
    ExpectUnreadable(dir.Str(), "It is not a regular file");
    const std::string large = dir.Write("large.INI", "");
    fs::resize_file(large, MaxReadSize + 1);
    ExpectUnreadable(large, "It is larger than 16 MiB");
    fs::resize_file(large, MaxReadSize);
    EXPECT_EQ(ReadWholeFile(large).size(), MaxReadSize);
    // An INI file that cannot be read reads as defaults, at once.
    EXPECT_EQ(IniFile(fifo).ReadString("Logging", "Level", "none"), "none");
    EXPECT_EQ(IniFile("/dev/zero").ReadString("Logging", "Level", "none"), "none");
}

// A file that holds more than its size said when it was opened (one that grew
// meanwhile; procfs files report no size at all) is read to its real end, and
// the bound holds for what it gained.
TEST(ReadWholeFile, AFileThatGrewIsReadToItsEnd)
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(expected.size(), 8u);
    ASSERT_EQ(fs::file_size("/proc/self/cmdline"), 0u);
    EXPECT_EQ(ReadWholeFile("/proc/self/cmdline"), expected);
    EXPECT_THROW(ReadWholeFile("/proc/self/cmdline", 8), EFOpenError);
    // Larger than one small read beyond the size: /proc/self/maps of a test
    // process runs to many KiB.
    EXPECT_GT(ReadWholeFile("/proc/self/maps").size(), 4096u);
}

// Two processes each add keys to their own section of one file; with the
// read-change-replace under a lock, none is lost.
TEST(IniFileLock, TwoWritersLoseNothing)
{
    TempDir dir;
    const std::string path = dir.Write("OrvaneLogging.INI", "[Logging]\r\nLevel=1\r\n");
    constexpr int Keys = 150;
    auto writer = [&](const char* section) {
        const pid_t child = ::fork();
        if (child == 0) {
            IniFile ini(path);
            for (int key = 0; key < Keys; ++key)
                ini.WriteInteger(section, "Key" + std::to_string(key), key);
            ::_exit(0);
        }
        return child;
    };
    const pid_t first = writer("First"), second = writer("Second");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ::waitpid(first, nullptr, 0);
    ::waitpid(second, nullptr, 0);
    const IniFile ini(path);
    for (const char* section : {"First", "Second"})
        for (int key = 0; key < Keys; ++key)
            EXPECT_EQ(ini.ReadInteger(section, "Key" + std::to_string(key), -1), key) << section << key;
    EXPECT_EQ(ini.ReadInteger("Logging", "Level", 0), 1);
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"OrvaneLogging.INI"});
}

TEST(IniFileLock, WritersOfAFileThatDoesNotExistYetLoseNothing)
{
    TempDir dir;
    const std::string path = dir.Str() + "/New.INI";
    std::vector<std::thread> writers;
    for (int n = 0; n < 4; ++n)
        writers.emplace_back([&, n] { IniFile(path).WriteInteger("S" + std::to_string(n), "x", n); });
    for (auto& writer : writers)
        writer.join();
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(IniFile(path).ReadInteger("S" + std::to_string(n), "x", -1), n);
}

} // namespace
} // namespace k4::platform
