#pragma once
// Generators of a practice's installation for the benchmarks: the checks file
// with its executables and files, the log folders, the rules with their key
// files, and the queue snapshot with its queued copies. Everything is written
// below one folder; Use points ProgramFiles and WinDir into it.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace k4::bench {

void WriteFile(const std::filesystem::path& file, const std::string& text);

int RunningProcesses();

// Sleepers that keep the process table at the total or more while they live.
class ProcessCrowd {
public:
    explicit ProcessCrowd(int total);
    ~ProcessCrowd();
    ProcessCrowd(const ProcessCrowd&) = delete;
    ProcessCrowd& operator=(const ProcessCrowd&) = delete;

private:
    std::vector<pid_t> pids_;
};

// Where an installation keeps its parts below its folder.
class PracticeLayout {
public:
    explicit PracticeLayout(std::filesystem::path root) : root_(std::move(root)) {}

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path ProgramFiles() const { return root_ / "PF"; }
    std::filesystem::path WinDir() const { return root_ / "Windows"; }
    std::filesystem::path ClientFolder() const { return ProgramFiles() / "DuvoroDuzo" / "K4" / "Client"; }
    std::filesystem::path ReportingFolder() const { return ProgramFiles() / "DuvoroDuzo" / "Vellix"; }
    std::filesystem::path ChecksFile() const { return root_ / "K4Support.INI"; }
    std::filesystem::path StoreFolder() const { return WinDir() / "QTMStore"; }
    // Sets ProgramFiles and WinDir to this installation.
    void Use() const;

private:
    std::filesystem::path root_;
};

// A fresh installation folder below the system's temporary folder, in use from
// its creation, removed with the object.
class PracticeFolder : public PracticeLayout {
public:
    explicit PracticeFolder(const std::string& name);
    ~PracticeFolder();
    PracticeFolder(const PracticeFolder&) = delete;
    PracticeFolder& operator=(const PracticeFolder&) = delete;
};

// The checks file: executables with version resources (5.0 to 5.6) and files
// of which every other one exists, all in the client folder; processes of which
// every other one ("sleep") runs; and the logging settings.
void WriteRequirements(const PracticeLayout& practice, int executables, int files, int processes);

// Log files of the three kinds, alternately in the client and reporting folders.
void WriteLogFiles(const PracticeLayout& practice, int count);

// Rules naming keys distinct target keys, every other one with its key file.
// Four rules in five are for the K4 client; permissions 0, 1 and 2 in turn.
std::string RulesDocument(int rules, int keys);
void WriteRules(const PracticeLayout& practice, int rules, int keys);

// The date texts of the queue snapshot: three per job.
std::vector<std::string> DateTexts(int jobs);
// The queue snapshot of jobs, every other one with its queued copy.
void WriteQueue(const PracticeLayout& practice, int jobs);

} // namespace k4::bench
