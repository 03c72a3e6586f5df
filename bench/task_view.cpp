// Refilling cdsTasks with N rows while it is bound to the Tasks page's grid
// (grouped by practice and project, sorted by creation date, newest first),
// which lays the grid out once with every group expanded, as in the window,
// and drawing it with its lights. Reports the time per refill, the process's
// peak memory and the pictures Qt could not load (none, when the lights draw).
#include "PeakMemory.h"
#include "model/dmK4Support.h"
#include "upload/gui/TasksGridLayout.h"
#include "widgets/DataSetView.h"
#include "widgets/GridPage.h"

#include <QApplication>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

namespace {

int pictureWarnings = 0;

void CountPictureWarnings(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (context.category && std::strcmp(context.category, "qt.svg") == 0)
        ++pictureWarnings;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

// "<prefix><n><suffix>" made in one piece, as a text read from the queue index
// is: one string, not the temporaries of a concatenation.
std::string Numbered(std::string_view prefix, int n, std::string_view suffix = {})
{
    char buffer[64];
    char* end = std::copy(prefix.begin(), prefix.end(), buffer);
    end = std::to_chars(end, buffer + sizeof buffer, n).ptr;
    end = std::copy(suffix.begin(), suffix.end(), end);
    return {buffer, end};
}

void FillTasks(k4::DataSet& tasks, int count)
{
    tasks.DisableControls();
    tasks.EmptyDataSet();
    const int provider = tasks.FieldIndex("PROVIDER"), fileId = tasks.FieldIndex("FILEID"),
              created = tasks.FieldIndex("CREATED"), practice = tasks.FieldIndex("PRACTICECODE"),
              project = tasks.FieldIndex("PROJECT"), report = tasks.FieldIndex("REPORTNAME"),
              friendly = tasks.FieldIndex("FRIENDLYFILENAME"), text = tasks.FieldIndex("TEXT"),
              result = tasks.FieldIndex("RESULT");
    for (int i = 0; i < count; ++i) {
        tasks.Insert();
        tasks.SetField(provider, std::string(i % 5 ? "K4" : "R6"));
        tasks.SetField(fileId, Numbered("{", 100000000 + i, "-0000-4000-8000-000000000000}"));
        tasks.SetField(created, 46000.0 + (i * 7919 % count) / 97.0);
        tasks.SetField(practice, Numbered("P", 10000 + i % 8));
        tasks.SetField(project, Numbered("Project ", i % 40));
        tasks.SetField(report, Numbered("Report ", i % 300));
        tasks.SetField(friendly, Numbered("report", i, ".csv"));
        tasks.SetField(text, std::string(i % 3 ? "" : "Upload has not progressed for 2 days"));
        tasks.SetField(result, static_cast<int32_t>(i % 3));
    }
    tasks.EnableControls();
}

void BM_RefillTaskView(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    k4::TdataK4Support data;
    k4::gui::GridPage page(nullptr, "grdTasks", "tvTasks", "edtFilterTasks");
    page.Bind(data.cdsTasks, k4::gui::TasksGridLayout(), [](int) {});
    page.resize(640, 480);
    page.show();
    QApplication::processEvents();

    for (auto _ : state) {
        FillTasks(data.cdsTasks, rows);
        page.Binding()->ExpandGroups(); // as the check run does after each step
        benchmark::DoNotOptimize(page.grab());
        QApplication::processEvents();
    }
    state.counters["rows"] = data.cdsTasks.RecordCount();
    state.counters["peak_MB"] = PeakResidentMB();
    state.counters["picture_warnings"] = pictureWarnings;
}
BENCHMARK(BM_RefillTaskView)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Q_INIT_RESOURCE(k4support); // the lights' pictures live in the widget library
    QApplication app(argc, argv);
    qInstallMessageHandler(CountPictureWarnings);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
