// LoadTasks over a queue snapshot of N jobs, each with its three dates, half of
// them with their queued copy in the Queue folder; and, for the share of the
// time it takes, reading the 3N date texts alone. Reports the time per fill
// (the first fill apart) and the process's peak memory: run each size in its
// own process.
#include "PeakMemory.h"
#include "framework/QTXXmlUtils.h"
#include "model/dmK4Support.h"
#include "platform/DateTime.h"
#include "upload/Tasks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string FileId(int i)
{
    char id[40];
    std::snprintf(id, sizeof id, "%08X-1A2B-4C3D-8E9F-%012X", i, i * 7919);
    return id;
}

std::vector<std::string> DateTexts(int jobs)
{
    std::vector<std::string> texts;
    const k4::TDateTime base = k4::EncodeDateTime(2026, 12, 1, 8, 0, 0);
    for (int i = 0; i < jobs; ++i)
        for (int d = 0; d < 3; ++d)
            texts.push_back(k4::DateTimeToStr(base + i / 1440.0 + d / 24.0 + 1 / 86400.0));
    return texts;
}

// An installation in a fresh folder below the system's temporary folder, with
// the environment pointing into it; returns the folder.
fs::path CreateQueue(int jobs)
{
    static int made = 0;
    const fs::path root =
        fs::temp_directory_path() / ("k4bench-tasks-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
    fs::remove_all(root);
    ::setenv("ProgramFiles", (root / "PF").c_str(), 1);
    ::setenv("WinDir", (root / "Windows").c_str(), 1);
    const fs::path queue = root / "PF" / "DuvoroDuzo" / "K4" / "Client" / "Queue";
    fs::create_directories(queue);
    const std::vector<std::string> dates = DateTexts(jobs);
    std::string index = R"(<?xml version="1.0" encoding="utf-8"?><K4QueueIndex>)";
    for (int i = 0; i < jobs; ++i) {
        const std::string id = FileId(i);
        index += "<job fileId=\"" + id + "\" created=\"" + dates[3 * i] + "\" lastSuccess=\"" + dates[3 * i + 1] +
                 "\" completed=\"" + (i % 4 == 0 ? dates[3 * i + 2] : "") +
                 "\" filePath=\"C:\\Vellix\\Output\\\" fileName=\"report" + std::to_string(i) +
                 ".csv\" friendlyFileName=\"Report " + std::to_string(i % 300) +
                 ".csv\" startByte=\"8192\" blockSize=\"4096\" project=\"Project " + std::to_string(i % 40) +
                 "\" reportName=\"Report " + std::to_string(i % 300) +
                 "\" targetKey=\"NDA2026\" targetURL=\"https://k4.example.org/upload\" practiceCode=\"P" +
                 std::to_string(10000 + i % 8) + "\" confirmBeforeUpload=\"" + (i % 10 ? "False" : "True") +
                 "\" deleteFileOnCompletion=\"True\" notes=\"\"/>";
        if (i % 2 == 0)
            WriteFile(queue / ("{" + id + "}"), "sealed");
    }
    index += "</K4QueueIndex>";
    WriteFile(root / "Windows" / "QTMStore" / "indexSnapshot.xml", index);
    return root;
}

void BM_LoadTasks(benchmark::State& state)
{
    const int jobs = static_cast<int>(state.range(0));
    const fs::path root = CreateQueue(jobs);
    k4::TdataK4Support data;
    // The first fill of a process pays for its memory; the check run's later
    // fills (every "Refresh") find it in place. Both are reported.
    const auto start = std::chrono::steady_clock::now();
    k4::LoadTasks(data.cdsTasks);
    state.counters["first_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state)
        k4::LoadTasks(data.cdsTasks);
    state.counters["rows"] = data.cdsTasks.RecordCount();
    state.counters["peak_MB"] = PeakResidentMB();
    fs::remove_all(root);
}

// The date reading LoadTasks does: three texts per job in the user's formats.
void BM_ReadDates(benchmark::State& state)
{
    const std::vector<std::string> texts = DateTexts(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const k4::FormatSettings formats = k4::UserFormatSettings();
        double sum = 0;
        for (const std::string& text : texts)
            sum += k4::TextToDateTime(text, formats);
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(BM_LoadTasks)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ReadDates)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Fixed formats, so that the figures do not depend on the machine's locale.
    ::setenv("ShortDateFormat", "dd/mm/yyyy", 1);
    ::setenv("LongTimeFormat", "hh:nn:ss", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
