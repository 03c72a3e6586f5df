// The events step and the key rows over a rules document of N rules naming
// N/5 distinct target keys, half of them with a key file: GetAllRules alone,
// FillEvents, CheckKeyFiles, and the two together as the check run calls them
// (each reads the rules under the lock).
#include "app/KeyFileChecks.h"
#include "events/EventsFill.h"
#include "events/ReportEventConfiguration.h"
#include "model/dmK4Support.h"

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class Installation {
public:
    explicit Installation(int rules)
    {
        char pattern[] = "/tmp/k4bench-events-XXXXXX";
        root_ = mkdtemp(pattern);
        const int keys = rules / 5;
        const fs::path keysFolder = root_ / "DuvoroDuzo" / "K4" / "Client" / "Keys";
        fs::create_directories(keysFolder);
        for (int key = 0; key < keys; key += 2)
            WriteFile(keysFolder / ("TARGET" + std::to_string(key) + ".pub"), "key");
        WriteFile(root_ / "Windows" / "QTMStore" / "reportEvents.xml", RulesDocument(rules, keys));
    }
    ~Installation() { fs::remove_all(root_); }

    void Use() const
    {
        setenv("ProgramFiles", root_.c_str(), 1);
        setenv("WinDir", (root_ / "Windows").c_str(), 1);
    }

private:
    // Four rules in five are for the K4 client; permissions 0, 1 and 2 in turn.
    static std::string RulesDocument(int rules, int keys)
    {
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("ReportEvents");
        for (int i = 0; i < rules; ++i) {
            pugi::xml_node rule = root.append_child("rule");
            const std::string n = std::to_string(i);
            const auto set = [&rule](const char* name, const std::string& value) {
                rule.append_attribute(name).set_value(value.c_str());
            };
            set("ruleId", "6F9619FF-8B86-D011-B42D-" + std::string(12 - n.size(), '0') + n);
            set("practiceCode", "P" + std::to_string(10000 + i % 7));
            set("project", "Project " + std::to_string(i % 40));
            set("reportName", "Report " + n);
            set("reportId", "0B5D6E7F-1A2B-4C3D-8E9F-" + std::string(12 - n.size(), '0') + n);
            set("provider", i % 5 == 4 ? "R6" : "K4");
            set("friendlyFileName", "report" + n + ".csv");
            set("fileName", "out" + n + ".csv");
            set("preprocessor", "PreprocessorGetCSV.rePPCSV");
            set("targetKey", "TARGET" + std::to_string(i % keys));
            set("targetURL", "https://k4.example.org/upload/" + std::to_string(i % keys));
            set("permission", std::to_string(i % 3));
        }
        std::ostringstream text;
        doc.save(text);
        return text.str();
    }

    fs::path root_;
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

// What one check run spends on the rules: the key rows, then the event rows.
void BM_KeysAndEvents(benchmark::State& state)
{
    Bench(static_cast<int>(state.range(0)));
    k4::TdataK4Support data;
    for (auto _ : state) {
        data.cdsHealthCheck.EmptyDataSet();
        k4::CheckKeyFiles(data.cdsHealthCheck);
        k4::FillEvents(data.cdsEvents);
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
