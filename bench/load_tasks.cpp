// LoadTasks over a queue snapshot of N jobs, each with its three dates, half of
// them with their queued copy in the Queue folder; and, for the share of the
// time it takes, reading the 3N date texts alone. Reports the time per fill
// (the first fill apart) and the process's peak memory: run each size in its
// own process.
#include "PeakMemory.h"
#include "Practice.h"
#include "framework/QTXXmlUtils.h"
#include "model/dmK4Support.h"
#include "platform/DateTime.h"
#include "upload/Tasks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

using namespace k4::bench;

namespace {

void BM_LoadTasks(benchmark::State& state)
{
    const int jobs = static_cast<int>(state.range(0));
    const PracticeFolder practice("k4bench-tasks");
    WriteQueue(practice, jobs);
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
