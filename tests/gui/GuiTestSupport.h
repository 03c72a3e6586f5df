#pragma once
// What the GUI tests share: scripted answers to the user's questions, an
// installation in a scratch folder, and the program's windows over it.
#include "TempDir.h"
#include "TestDoubles.h"
#include "app/Dashboard.h"
#include "app/gui/DashboardProgram.h"
#include "app/gui/fK4Support2.h"
#include "framework/Prompt.h"
#include "platform/Desktop.h"

#include <QPoint>
#include <QString>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractItemView;
class QModelIndex;
class QTreeView;
class QWidget;

namespace k4::gui {
class ButtonColumnDelegate;
}

namespace k4::test {

struct TEventRow {
    std::string PracticeCode;
    std::string Project;
    std::string ReportName;
    int Result;
    std::string Text = {};
};

struct TTaskRow {
    std::string PracticeCode;
    std::string Project;
    std::string ReportName;
    TDateTime Created;
    int Result;
    std::string Text = {};
};

// Check run steps that fill cdsEvents and cdsTasks from the rows the test
// holds at the time of the run, frozen and filtered as the real steps are.
CheckStep EventsStep(const std::vector<TEventRow>& rows);
CheckStep TasksStep(const std::vector<TTaskRow>& rows);

// An installation in a scratch folder with the environment pointing into it,
// the log and the desktop redirected, and the program's windows over it.
class DashboardTest : public ::testing::Test {
protected:
    DashboardTest();
    ~DashboardTest() override;

    // Creates the windows (standard steps, then the extra ones) and shows the
    // main window, which runs the first check.
    void Start(std::vector<CheckStep> extraSteps = {});
    void Start(std::vector<CheckStep> steps, bool standardFirst);
    gui::TfrmK4Support2& Main() const;
    TdataK4Support& Data() const { return program->Data(); }

    template <class T>
    T* Find(const char* name) const;
    QTreeView* View(const char* name) const;
    void ShowPage(const char* page) const;
    void ClickButton(const char* name) const;
    // Clicks a cell of a view (the page holding it must be current).
    void ClickCell(QTreeView* view, const QModelIndex& index, std::optional<QPoint> at = std::nullopt) const;
    // Shows the page and clicks a row button of its grid, on the first row whose
    // field shows the text.
    void ClickRowButton(const char* page, const char* view, const char* field, const QString& text, int button) const;

    std::string ProgramFiles() const { return dir.Str() + "/Program Files"; }
    std::string WinDir() const { return dir.Str() + "/Windows"; }

    TempDir dir;
    ScopedEnv programFilesEnv;
    ScopedEnv winDirEnv;
    ScopedEnv tempEnv;
    ScopedEnv userEnv;
    ScopedEnv computerEnv;
    ScopedEnv osEnv;
    ScopedEnv dateEnv;
    ScopedEnv timeEnv;
    std::string checksFile;
    ScriptedPrompt prompt;
    RecordingDesktop desktop;
    std::vector<TEventRow> events;
    std::vector<TTaskRow> tasks;
    std::unique_ptr<gui::DashboardProgram> program;
};

// The data set row a view index stands for (through any proxy).
int DataRowOf(const QModelIndex& index);
// The view index of the first row whose column shows the text; invalid if none.
QModelIndex FindRow(QTreeView* view, int column, const QString& text);
// The column of a view that shows a field (through any proxy).
int ColumnOf(QTreeView* view, const char* field);
// The row buttons of a grid; nullptr if it has none.
gui::ButtonColumnDelegate* RowButtons(QTreeView* view);
// The cell of a row's button.
QModelIndex ButtonCell(QTreeView* view, const QModelIndex& row, int button);
// The centre of the button in a button cell.
QPoint ButtonCentre(QTreeView* view, const QModelIndex& cell);
// The colour at a point of a view's drawing.
QColor PixelAt(QTreeView* view, QPoint point);
// Every index of a view, depth first.
std::vector<QModelIndex> AllRows(QTreeView* view);

template <class T>
T* DashboardTest::Find(const char* name) const
{
    T* widget = Main().findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

} // namespace k4::test
