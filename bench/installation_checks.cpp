// LoadRequirements over a checks file of 200 requirements (100 executables
// with version resources, 50 files, 50 processes) on a machine running at
// least 300 processes, and FillLogFiles over folders of 2,000 log files.
#include "Practice.h"
#include "checks/Requirements.h"
#include "model/dmK4Support.h"
#include "logging/LogFiles.h"

#include <benchmark/benchmark.h>

using namespace k4::bench;

namespace {

struct Installation : PracticeFolder {
    Installation() : PracticeFolder("k4bench")
    {
        WriteRequirements(*this, 100, 50, 50);
        WriteLogFiles(*this, 2000);
    }
};

const Installation& Bench()
{
    static const Installation installation;
    return installation;
}

void BM_LoadRequirements(benchmark::State& state)
{
    ProcessCrowd crowd(300);
    k4::TdataK4Support data;
    for (auto _ : state) {
        data.cdsHealthCheck.EmptyDataSet();
        benchmark::DoNotOptimize(k4::LoadRequirements(Bench().ChecksFile().string(), data.cdsHealthCheck));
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
