// Reading every section of an INI file of N sections once, as LoadRequirements
// reads a checks file of N requirements: linear in N when sections are indexed.
#include "platform/IniFile.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string ManySections(int count)
{
    std::string text;
    for (int n = 1; n <= count; ++n)
        text += "[" + std::to_string(n) + "]\r\nName=Requirement " + std::to_string(n) + "\r\nType=2\r\n";
    return text;
}

void ReadEverySection(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const auto doc = k4::platform::IniDocument::Parse(ManySections(count));
    for (auto _ : state) {
        std::string value;
        for (int n = 1; n <= count; ++n)
            benchmark::DoNotOptimize(doc.Find(std::to_string(n), "Name", value));
    }
    state.SetComplexityN(count);
}
BENCHMARK(ReadEverySection)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
