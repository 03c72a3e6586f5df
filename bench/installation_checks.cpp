// LoadRequirements over a checks file of 200 requirements (100 executables
// with version resources, 50 files, 50 processes) on a machine running at
// least 300 processes, and FillLogFiles over folders of 2,000 log files.
#include "PeBuilder.h"
#include "checks/Requirements.h"
#include "model/dmK4Support.h"
#include "logging/LogFiles.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

int RunningProcesses()
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc"))
        count += std::isdigit(static_cast<unsigned char>(entry.path().filename().string()[0])) ? 1 : 0;
    return count;
}

// Sleepers that keep the process table at 300 or more while the bench runs.
class ProcessCrowd {
public:
    explicit ProcessCrowd(int total)
    {
        char sleep[] = "/bin/sleep", seconds[] = "600";
        char* argv[] = {sleep, seconds, nullptr};
        for (int i = RunningProcesses(); i < total; ++i) {
            pid_t pid = 0;
            if (posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv, environ) == 0)
                pids_.push_back(pid);
        }
    }
    ~ProcessCrowd()
    {
        for (pid_t pid : pids_)
            kill(pid, SIGKILL);
        for (pid_t pid : pids_)
            waitpid(pid, nullptr, 0);
    }

private:
    std::vector<pid_t> pids_;
};

class Installation {
public:
    Installation()
    {
        char pattern[] = "/tmp/k4bench-XXXXXX";
        root_ = mkdtemp(pattern);
        setenv("ProgramFiles", root_.c_str(), 1);
        setenv("WinDir", (root_ / "Windows").c_str(), 1);
        WriteChecksFile();
        WriteLogFiles();
    }
    ~Installation() { fs::remove_all(root_); }
    std::string ChecksFile() const { return (root_ / "K4Support.INI").string(); }

private:
    void WriteChecksFile()
    {
        std::string ini = "[Application]\nCaption=Bench\n";
        int n = 0;
        for (int i = 0; i < 100; ++i) {
            const std::string name = "App" + std::to_string(i) + ".exe";
            k4::pe::PeOptions options;
            options.fileVersion = "5." + std::to_string(i % 7) + ".0.0";
            const auto image = k4::pe::BuildPe(options);
            WriteFile(root_ / "Apps" / name, std::string(image.begin(), image.end()));
            ini += "[" + std::to_string(++n) + "]\nName=App" + std::to_string(i) +
                   "\nType=1\nGroup=Components\nPath=%s\\Apps\\" + name +
                   "\nMinimumVersion=5.2.0.0\nLatestVersion=5.5.0.0\n";
        }
        for (int i = 0; i < 50; ++i) {
            if (i % 2 == 0)
                WriteFile(root_ / "Files" / ("file" + std::to_string(i) + ".dat"), "x");
            ini += "[" + std::to_string(++n) + "]\nName=File" + std::to_string(i) +
                   "\nType=2\nPath=%s\\Files\\file" + std::to_string(i) + ".dat\n";
        }
        for (int i = 0; i < 50; ++i)
            ini += "[" + std::to_string(++n) + "]\nName=Process" + std::to_string(i) +
                   "\nType=3\nSearch=" + (i % 2 ? "sleep" : "NotRunning" + std::to_string(i)) + "\n";
        WriteFile(root_ / "K4Support.INI", ini);
        WriteFile(root_ / "Windows" / "OrvaneLogging.INI", "[Logging]\nLevel=3\n[App3]\nLevel=4\n");
    }

    void WriteLogFiles()
    {
        const fs::path client = root_ / "DuvoroDuzo" / "K4" / "Client";
        const fs::path vellix = root_ / "DuvoroDuzo" / "Vellix";
        const char* kinds[] = {".elf", ".csl", ".log"};
        for (int i = 0; i < 2000; ++i)
            WriteFile((i % 2 ? client : vellix) / ("component" + std::to_string(i) + kinds[i % 3]), "x");
    }

    fs::path root_;
};

Installation& Bench()
{
    static Installation installation;
    return installation;
}

void BM_LoadRequirements(benchmark::State& state)
{
    ProcessCrowd crowd(300);
    k4::TdataK4Support data;
    for (auto _ : state) {
        data.cdsHealthCheck.EmptyDataSet();
        benchmark::DoNotOptimize(k4::LoadRequirements(Bench().ChecksFile(), data.cdsHealthCheck));
    }
    state.counters["rows"] = data.cdsHealthCheck.RecordCount();
    state.counters["processes"] = RunningProcesses();
}
BENCHMARK(BM_LoadRequirements)->Unit(benchmark::kMillisecond);

void BM_FillLogFiles(benchmark::State& state)
{
    k4::TdataK4Support data;
    k4::TVariantIndex results;
    Bench();
    for (auto _ : state)
        k4::FillLogFiles(data.cdsLogging, results);
    state.counters["rows"] = data.cdsLogging.RecordCount();
}
BENCHMARK(BM_FillLogFiles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
