// The events step and the key rows over a rules document of N rules naming
// N/5 distinct target keys, half of them with a key file: GetAllRules alone,
// FillEvents, CheckKeyFiles (each reading the rules under the lock), and the
// two together as the check run calls them, from one read of the rules.
#include "Practice.h"
#include "app/KeyFileChecks.h"
#include "events/EventsFill.h"
#include "events/ReportEventConfiguration.h"
#include "model/dmK4Support.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace k4::bench;

namespace {

struct Installation : PracticeFolder {
    explicit Installation(int rules) : PracticeFolder("k4bench-events") { WriteRules(*this, rules, rules / 5); }
};

const Installation& Bench(int rules)
{
    static std::map<int, std::unique_ptr<Installation>> installations;
    auto& installation = installations[rules];
    if (!installation)
        installation = std::make_unique<Installation>(rules);
    installation->Use();
    return *installation;
}

void BM_GetAllRules(benchmark::State& state)
{
    Bench(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        k4::TReportRuleList rules;
        k4::TReportEventConfiguration().GetAllRules(rules);
        benchmark::DoNotOptimize(rules.Count());
    }
}

void BM_FillEvents(benchmark::State& state)
{
    Bench(static_cast<int>(state.range(0)));
    k4::TdataK4Support data;
    for (auto _ : state)
        k4::FillEvents(data.cdsEvents);
    state.counters["rows"] = data.cdsEvents.RecordCount();
}

void BM_CheckKeyFiles(benchmark::State& state)
{
    Bench(static_cast<int>(state.range(0)));
    k4::TdataK4Support data;
    for (auto _ : state) {
        data.cdsHealthCheck.EmptyDataSet();
        k4::CheckKeyFiles(data.cdsHealthCheck);
    }
    state.counters["rows"] = data.cdsHealthCheck.RecordCount();
}

// What one check run spends on the rules: one read, the key rows, then the
// event rows.
void BM_KeysAndEvents(benchmark::State& state)
{
    Bench(static_cast<int>(state.range(0)));
    k4::TdataK4Support data;
    for (auto _ : state) {
        data.cdsHealthCheck.EmptyDataSet();
        k4::TReportRuleList rules;
        k4::ReadAllRules(rules);
        k4::CheckKeyFiles(data.cdsHealthCheck, rules);
        k4::FillEvents(data.cdsEvents, rules);
    }
    state.counters["events"] = data.cdsEvents.RecordCount();
    state.counters["keys"] = data.cdsHealthCheck.RecordCount();
}

BENCHMARK(BM_GetAllRules)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillEvents)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckKeyFiles)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeysAndEvents)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
