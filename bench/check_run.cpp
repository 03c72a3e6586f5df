// The whole check run on a large practice against its floor: the system calls
// the run cannot avoid, with nothing built from them. Generates the practice at
// full size and at a tenth; each size is measured in a fresh process (this
// program started again with --measure), so that its peak memory is its own.
// Check run with report, check run and floor take turns; each figure is the
// median of the rounds, as wall time and as CPU time, since the machine may be
// shared.
//   bench_check_run                      both sizes, figures
//   bench_check_run --generate DIR full  only writes the practice (or "tenth",
//                                        "requirements")
// Last, the requirements and log files alone against requirements_script.py,
// a plain Python script doing the same system calls (left out without python3).
#include "PeakMemory.h"
#include "Practice.h"

#include "app/MonitoringCheck.h"
#include "framework/QTMLib.h"
#include "platform/FileContent.h"
#include "platform/FolderSearch.h"
#include "platform/Processes.h"
#include "platform/VersionResource.h"

#include <pugixml.hpp>

#include <dirent.h>
#include <malloc.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <iostream>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;
using namespace k4::bench;

namespace {

struct Size {
    int Executables, Files, Processes, LogFiles, Rules, Keys, Jobs;
};

constexpr Size Full{200, 200, 100, 20000, 5000, 1000, 50000};
constexpr Size Tenth{20, 20, 10, 2000, 500, 100, 5000};
// The requirements and log files alone, against a plain Python script.
constexpr Size RequirementsOnly{200, 200, 100, 20000, 0, 0, 0};
constexpr int Rounds = 7;

const Size& SizeNamed(const char* name)
{
    if (std::strcmp(name, "requirements") == 0)
        return RequirementsOnly;
    return std::strcmp(name, "full") == 0 ? Full : Tenth;
}

// Minor page faults count the memory a part touches first: each costs some
// microseconds, and a fresh k4check process touches all of its memory first.
struct Times {
    double WallMs = 0, CpuMs = 0, Faults = 0;
};

double MinorFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

double CpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Each part starts as a fresh process would, with the memory of the part before
// it given back: otherwise a part finds pages the one before left mapped, and
// its time depends on the order.
Times Measure(const std::function<void()>& work)
{
    ::malloc_trim(0);
    const double faults = MinorFaults();
    const double cpu = CpuMs();
    const auto wall = std::chrono::steady_clock::now();
    work();
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count(), CpuMs() - cpu,
            MinorFaults() - faults};
}

Times Median(std::vector<Times> rounds)
{
    const auto middle = [&rounds](double Times::*figure) {
        std::vector<double> values;
        for (const Times& t : rounds)
            values.push_back(t.*figure);
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    return {middle(&Times::WallMs), middle(&Times::CpuMs), middle(&Times::Faults)};
}

std::string ReadAll(const fs::path& path)
{
    return k4::platform::ReadWholeFile(path.string(), k4::MaxItemSize);
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The practice of the requirements alone has no rules document.
std::string ReadIfPresent(const fs::path& path)
{
    return Exists(path.string()) ? ReadAll(path) : std::string();
}

// Lists the folder once; calls back with each entry and its folder's descriptor.
template <class OnEntry>
void ListFolder(const fs::path& folder, OnEntry onEntry)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir))
        onEntry(::dirfd(dir), *entry);
    ::closedir(dir);
}

// A regular file by the type the listing gives; a file status only where it
// gives none (links).
bool IsRegularFile(int dir, const dirent& entry)
{
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK)
        return entry.d_type == DT_REG;
    struct stat info {};
    return ::fstatat(dir, entry.d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

// A file's name looked up without regard to case in its folder, listed once at
// the first miss: what a missing requirement costs at least.
class CaseFreeLookup {
public:
    bool Exists(const std::string& path)
    {
        if (::Exists(path))
            return true;
        const fs::path file(path);
        if (!listed_) {
            ListFolder(file.parent_path(), [this](int, const dirent& entry) { names_.insert(Upper(entry.d_name)); });
            listed_ = true;
        }
        return names_.count(Upper(file.filename().string())) != 0;
    }

private:
    static std::string Upper(std::string name)
    {
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return name;
    }
    bool listed_ = false;
    std::unordered_set<std::string> names_;
};

// What the check run must do at least on this practice, with the project's
// version reader and XML parser, and nothing else. Returns a count, so that
// nothing is optimised away.
class Floor {
public:
    Floor(const PracticeLayout& practice, const Size& size) : practice_(practice)
    {
        for (int i = 0; i < size.Executables; ++i)
            executables_.push_back((practice.ClientFolder() / ("App" + std::to_string(i) + ".exe")).string());
        for (int i = 0; i < size.Files; ++i)
            files_.push_back((practice.ClientFolder() / ("file" + std::to_string(i) + ".dat")).string());
    }

    std::size_t Run() const
    {
        std::size_t found =
            ReadAll(practice_.ChecksFile()).size() + ReadAll(practice_.WinDir() / "OrvaneLogging.INI").size();
        found += k4::platform::ProcessSnapshot().size();
        for (const fs::path& folder : {practice_.ClientFolder(), practice_.ReportingFolder()})
            ListFolder(folder, [&found](int dir, const dirent& entry) {
                for (const char* pattern : {"*.elf", "*.csl", "*.log"})
                    if (k4::platform::MatchesMask(entry.d_name, pattern) && IsRegularFile(dir, entry))
                        ++found;
            });
        CaseFreeLookup files;
        for (const std::string& file : files_)
            found += files.Exists(file);
        for (const std::string& executable : executables_)
            found += k4::platform::ReadFileVersion(executable).has_value();
        ListFolder(practice_.ClientFolder() / "Keys", [&found](int, const dirent&) { ++found; });
        const std::string rules = ReadIfPresent(practice_.StoreFolder() / "reportEvents.xml");
        const std::string snapshot = ReadIfPresent(practice_.StoreFolder() / "indexSnapshot.xml");
        pugi::xml_document rulesDoc, snapshotDoc;
        found += rulesDoc.load_buffer(rules.data(), rules.size()) ? 1 : 0;
        found += snapshotDoc.load_buffer(snapshot.data(), snapshot.size()) ? 1 : 0;
        const std::string queue = (practice_.ClientFolder() / "Queue").string() + "/{";
        for (pugi::xml_node job : snapshotDoc.document_element().children("job"))
            found += Exists(queue + job.attribute("fileId").value() + "}");
        return found;
    }

private:
    const PracticeLayout& practice_;
    std::vector<std::string> executables_, files_;
};

struct Figures {
    Times Floor, CheckRun, WithReport;
    double PeakMB = 0;
};

Figures MeasureIn(const PracticeLayout& practice, const Size& size)
{
    const Floor floor(practice, size);
    k4::MonitoringOptions options;
    options.ChecksFile = practice.ChecksFile().string();
    options.TimeoutSeconds = 600;
    k4::MonitoringOptions reporting = options;
    reporting.ReportFile = (practice.Root() / "report.xml").string();
    std::size_t found = 0;
    k4::MonitoringResult result;
    std::vector<Times> floors, runs, reports;
    // The first round warms the file system's caches; its check run with report
    // comes first, so that the peak memory is what one k4check --report needs.
    double peak = 0;
    for (int round = 0; round <= Rounds; ++round) {
        const Times w = Measure([&] { result = k4::RunMonitoringCheck(reporting); });
        if (round == 0)
            peak = PeakResidentMB();
        const Times r = Measure([&] { result = k4::RunMonitoringCheck(options); });
        const Times f = Measure([&] { found += floor.Run(); });
        if (round > 0) {
            floors.push_back(f);
            runs.push_back(r);
            reports.push_back(w);
        }
    }
    if (found == 0 || result.ExitCode == k4::ExitUnknown)
        throw std::runtime_error("the practice was not checked: " + result.Output.substr(0, 200));
    return {Median(floors), Median(runs), Median(reports), peak};
}

// The Python script's own timing of one pass over the practice; nothing when
// it did not run (no python3).
std::optional<Times> RunScript(const PracticeLayout& practice)
{
    const std::string command = "python3 '" K4_REQUIREMENTS_SCRIPT "' '" + practice.Root().string() + "' 2>/dev/null";
    FILE* script = ::popen(command.c_str(), "r");
    if (!script)
        return std::nullopt;
    Times t;
    long count = 0;
    const bool read = std::fscanf(script, "%lf %lf %ld %lf", &t.WallMs, &t.CpuMs, &count, &t.Faults) == 4;
    const int status = ::pclose(script);
    if (!read || status != 0 || count == 0)
        return std::nullopt;
    return t;
}

// The check run of the requirements and log files, the script doing the same
// system calls and the floor take turns: check run, script and floor, each
// as wall and CPU ms and minor faults. Without the script its figures are 0.
std::vector<double> MeasureAgainstScript(const PracticeLayout& practice)
{
    const Floor floor(practice, RequirementsOnly);
    k4::MonitoringOptions options;
    options.ChecksFile = practice.ChecksFile().string();
    options.TimeoutSeconds = 600;
    k4::MonitoringResult result;
    std::size_t found = 0;
    std::vector<Times> runs, scripts, floors;
    for (int round = 0; round <= Rounds; ++round) {
        const Times r = Measure([&] { result = k4::RunMonitoringCheck(options); });
        const std::optional<Times> script = RunScript(practice);
        const Times f = Measure([&] { found += floor.Run(); });
        if (round > 0) {
            runs.push_back(r);
            scripts.push_back(script.value_or(Times{}));
            floors.push_back(f);
        }
    }
    if (found == 0 || result.ExitCode == k4::ExitUnknown)
        throw std::runtime_error("the practice was not checked: " + result.Output.substr(0, 200));
    std::vector<double> numbers;
    for (const Times& t : {Median(runs), Median(scripts), Median(floors)})
        numbers.insert(numbers.end(), {t.WallMs, t.CpuMs, t.Faults});
    return numbers;
}

void Generate(const PracticeLayout& practice, const Size& size)
{
    WriteRequirements(practice, size.Executables, size.Files, size.Processes);
    WriteLogFiles(practice, size.LogFiles);
    WriteRules(practice, size.Rules, size.Keys);
    WriteQueue(practice, size.Jobs);
}

// Runs this program again to measure the practice in a fresh process; the
// numbers it prints.
std::vector<double> MeasureApart(const char* program, const PracticeLayout& practice, const char* what)
{
    const std::string command = "'" + std::string(program) + "' --measure '" + practice.Root().string() + "' " + what;
    FILE* child = ::popen(command.c_str(), "r");
    if (!child)
        throw std::runtime_error("the measuring process failed");
    std::vector<double> numbers;
    for (double n = 0; std::fscanf(child, "%lf", &n) == 1;)
        numbers.push_back(n);
    if (::pclose(child) != 0)
        throw std::runtime_error("the measuring process failed");
    return numbers;
}

Figures FiguresApart(const char* program, const PracticeLayout& practice, const char* what)
{
    const std::vector<double> n = MeasureApart(program, practice, what);
    if (n.size() != 10)
        throw std::runtime_error("the measuring process failed");
    return {{n[0], n[1], n[2]}, {n[3], n[4], n[5]}, {n[6], n[7], n[8]}, n[9]};
}

void PrintRow(const char* part, const Times& t)
{
    std::printf("  %-22s %9.1f %9.1f %9.0f\n", part, t.WallMs, t.CpuMs, t.Faults);
}

void PrintRatio(const char* ratio, const Times& a, const Times& b)
{
    std::printf("  %-22s %9.2f %9.2f %9.2f\n", ratio, a.WallMs / b.WallMs, a.CpuMs / b.CpuMs, a.Faults / b.Faults);
}

void Print(const char* title, const Size& size, const Figures& f)
{
    std::printf("%s: %d executables, %d files, %d processes, %d log files, %d rules naming %d keys, %d jobs\n", title,
                size.Executables, size.Files, size.Processes, size.LogFiles, size.Rules, size.Keys, size.Jobs);
    std::printf("  %-22s %9s %9s %9s\n", "", "wall ms", "cpu ms", "faults");
    PrintRow("floor", f.Floor);
    PrintRow("check run", f.CheckRun);
    PrintRow("check run with report", f.WithReport);
    PrintRatio("check run / floor", f.CheckRun, f.Floor);
    std::printf("  report on top          %8.0f%% %8.0f%%\n", 100 * (f.WithReport.WallMs / f.CheckRun.WallMs - 1),
                100 * (f.WithReport.CpuMs / f.CheckRun.CpuMs - 1));
    std::printf("  peak memory            %6.1f MB\n", f.PeakMB);
}

void PrintAgainstScript(const std::vector<double>& n)
{
    std::printf("Requirements and log files alone: %d executables, %d files, %d processes, %d log files\n",
                RequirementsOnly.Executables, RequirementsOnly.Files, RequirementsOnly.Processes,
                RequirementsOnly.LogFiles);
    if (n.size() != 9)
        throw std::runtime_error("the measuring process failed");
    const Times run{n[0], n[1], n[2]}, script{n[3], n[4], n[5]}, floor{n[6], n[7], n[8]};
    std::printf("  %-22s %9s %9s %9s\n", "", "wall ms", "cpu ms", "faults");
    PrintRow("floor", floor);
    PrintRow("check run", run);
    PrintRatio("check run / floor", run, floor);
    if (script.CpuMs == 0) {
        std::printf("  python3 did not run %s: no comparison\n", K4_REQUIREMENTS_SCRIPT);
        return;
    }
    PrintRow("Python script", script);
    PrintRatio("check run / script", run, script);
}

} // namespace

int main(int argc, char** argv)
{
    // Fixed formats, so that the figures do not depend on the machine's locale.
    ::setenv("ShortDateFormat", "dd/mm/yyyy", 1);
    ::setenv("LongTimeFormat", "hh:nn:ss", 1);
    try {
        // A practice left in place, for profiling k4check on it by hand.
        if (argc == 4 && std::strcmp(argv[1], "--generate") == 0) {
            fs::create_directories(argv[2]);
            Generate(PracticeLayout(argv[2]), SizeNamed(argv[3]));
            return 0;
        }
        if (argc == 4 && std::strcmp(argv[1], "--measure") == 0) {
            const PracticeLayout practice(argv[2]);
            practice.Use();
            if (std::strcmp(argv[3], "requirements") == 0) {
                for (double n : MeasureAgainstScript(practice))
                    std::printf("%f\n", n);
                return 0;
            }
            const Figures f = MeasureIn(practice, SizeNamed(argv[3]));
            for (const Times& t : {f.Floor, f.CheckRun, f.WithReport})
                std::printf("%f %f %f ", t.WallMs, t.CpuMs, t.Faults);
            std::printf("%f\n", f.PeakMB);
            return 0;
        }
        const ProcessCrowd crowd(300);
        Figures figures[2];
        const Size* sizes[2] = {&Full, &Tenth};
        for (int i = 0; i < 2; ++i) {
            const PracticeFolder practice("k4bench-checkrun");
            Generate(practice, *sizes[i]);
            figures[i] = FiguresApart(argv[0], practice, i == 0 ? "full" : "tenth");
        }
        Print("Practice", Full, figures[0]);
        Print("A tenth of it", Tenth, figures[1]);
        std::printf("full / tenth: check run %.1fx, with report %.1fx (cpu)\n",
                    figures[0].CheckRun.CpuMs / figures[1].CheckRun.CpuMs,
                    figures[0].WithReport.CpuMs / figures[1].WithReport.CpuMs);
        const PracticeFolder practice("k4bench-requirements");
        Generate(practice, RequirementsOnly);
        PrintAgainstScript(MeasureApart(argv[0], practice, "requirements"));
    } catch (const std::exception& e) {
        std::cerr << "bench_check_run: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
