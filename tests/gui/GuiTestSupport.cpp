#include "GuiTestSupport.h"

#include "framework/QTXLogging.h"
#include "widgets/ButtonColumnDelegate.h"
#include "widgets/GridView.h"
#include "widgets/DataSetModel.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace k4::test {

namespace {

// Fills one data set the way a fill step does: emptied, then a row inserted
// before the current one per entry.
template <class Row, class Fill>
CheckStep FillStep(DataSetId dataSet, const std::vector<Row>& rows, Fill fill)
{
    return {dataSet, [&rows, dataSet, fill](Dashboard& dashboard, ICheckRunView&) {
                DataSet& data = DataSetOf(dashboard.Data(), dataSet);
                data.EmptyDataSet();
                for (const Row& row : rows) {
                    data.Insert();
                    fill(data, row);
                }
            }};
}

} // namespace

CheckStep EventsStep(const std::vector<TEventRow>& rows)
{
    return FillStep(DataSetId::Events, rows, [](DataSet& data, const TEventRow& row) {
        data.SetField("RULEID", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
        data.SetField("PRACTICECODE", row.PracticeCode);
        data.SetField("PROJECT", row.Project);
        data.SetField("REPORTNAME", row.ReportName);
        data.SetField("PROVIDER", "K4");
        data.SetField("PERMISSION", int32_t{2});
        data.SetField("RESULT", int32_t{row.Result});
        data.SetField("TEXT", row.Text);
    });
}

CheckStep TasksStep(const std::vector<TTaskRow>& rows)
{
    return FillStep(DataSetId::Tasks, rows, [](DataSet& data, const TTaskRow& row) {
        data.SetField("PROVIDER", "K4");
        data.SetField("PRACTICECODE", row.PracticeCode);
        data.SetField("PROJECT", row.Project);
        data.SetField("REPORTNAME", row.ReportName);
        data.SetField("CREATED", row.Created);
        data.SetField("RESULT", int32_t{row.Result});
        data.SetField("TEXT", row.Text);
    });
}

DashboardTest::DashboardTest()
    : programFilesEnv("ProgramFiles", (dir.Str() + "/Program Files").c_str()),
      winDirEnv("WinDir", (dir.Str() + "/Windows").c_str()), tempEnv("Temp", (dir.Str() + "/Temp").c_str()),
      userEnv("USERNAME", "reception"), computerEnv("COMPUTERNAME", "PRACTICE-PC01"), osEnv("OS", "Windows_NT"),
      dateEnv("ShortDateFormat", "dd/mm/yyyy"), timeEnv("LongTimeFormat", "hh:nn:ss"),
      checksFile(dir.Str() + "/K4Support.INI")
{
    dir.Write("Windows/QTMStore/.keep", "");
    dir.Write("Temp/.keep", "");
    SetTextLogPath(dir.Str() + "/K4Support.log");
    // what the window remembers stays in the test's own folder
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir.Str() + "/settings"));
}

DashboardTest::~DashboardTest()
{
    program.reset();
    SetTextLogPath("");
}

void DashboardTest::Start(std::vector<CheckStep> extraSteps)
{
    Start(std::move(extraSteps), true);
}

void DashboardTest::Start(std::vector<CheckStep> steps, bool standardFirst)
{
    if (standardFirst) {
        std::vector<CheckStep> all = Dashboard::StandardSteps();
        all.insert(all.end(), steps.begin(), steps.end());
        steps = std::move(all);
    }
    program = std::make_unique<gui::DashboardProgram>(prompt, DashboardSettings{checksFile}, std::move(steps));
    Main().show();
    QApplication::processEvents();
}

gui::TfrmK4Support2& DashboardTest::Main() const
{
    return program->MainWindow();
}

QTreeView* DashboardTest::View(const char* name) const
{
    return Find<QTreeView>(name);
}

void DashboardTest::ShowPage(const char* page) const
{
    Find<QTabWidget>("pgSupport")->setCurrentWidget(Find<QWidget>(page));
    QApplication::processEvents();
}

void DashboardTest::ClickButton(const char* name) const
{
    QTest::mouseClick(Find<QToolButton>(name), Qt::LeftButton);
    QApplication::processEvents();
}

void DashboardTest::ClickCell(QTreeView* view, const QModelIndex& index, std::optional<QPoint> at) const
{
    view->scrollTo(index);
    const QRect cell = view->visualRect(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at.value_or(cell.center()));
    QApplication::processEvents();
}

void DashboardTest::ClickRowButton(const char* page, const char* view, const char* field, const QString& text,
                                   int button) const
{
    ShowPage(page);
    QTreeView* grid = View(view);
    const QModelIndex cell = FindRow(grid, ColumnOf(grid, field), text);
    ASSERT_TRUE(cell.isValid()) << text.toStdString();
    const QModelIndex buttonCell = ButtonCell(grid, cell, button);
    ClickCell(grid, buttonCell, ButtonCentre(grid, buttonCell));
}

int DataRowOf(const QModelIndex& index)
{
    return index.data(gui::DataRowRole).isValid() ? index.data(gui::DataRowRole).toInt() : -1;
}

QModelIndex FindRow(QTreeView* view, int column, const QString& text)
{
    for (const QModelIndex& row : AllRows(view)) {
        const QModelIndex cell = row.siblingAtColumn(column);
        if (cell.data(Qt::DisplayRole).toString() == text)
            return cell;
    }
    return {};
}

int ColumnOf(QTreeView* view, const char* field)
{
    const QAbstractItemModel* model = view->model();
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model))
        model = proxy->sourceModel();
    return qobject_cast<const gui::DataSetModel*>(model)->ColumnOf(field);
}

gui::ButtonColumnDelegate* RowButtons(QTreeView* view)
{
    auto* grid = qobject_cast<gui::GridView*>(view);
    return grid ? grid->RowButtons() : nullptr;
}

QModelIndex ButtonCell(QTreeView* view, const QModelIndex& row, int button)
{
    gui::ButtonColumnDelegate* buttons = RowButtons(view);
    EXPECT_NE(buttons, nullptr);
    return buttons ? row.siblingAtColumn(buttons->ColumnOfButton(button)) : QModelIndex();
}

QPoint ButtonCentre(QTreeView* view, const QModelIndex& cell)
{
    return gui::ButtonColumnDelegate::ButtonRect(view->visualRect(cell)).center();
}

QColor PixelAt(QTreeView* view, QPoint point)
{
    return view->viewport()->grab().toImage().pixelColor(point);
}

namespace {
void Collect(const QAbstractItemModel* model, const QModelIndex& parent, std::vector<QModelIndex>& rows)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        rows.push_back(index);
        Collect(model, index, rows);
    }
}
} // namespace

std::vector<QModelIndex> AllRows(QTreeView* view)
{
    std::vector<QModelIndex> rows;
    Collect(view->model(), {}, rows);
    return rows;
}

} // namespace k4::test
