#include "app/gui/SummaryPage.h"

#include "app/SharedCauses.h"
#include "app/gui/ConfigurationPage.h"
#include "events/gui/EventsGridLayout.h"
#include "platform/DateTime.h"
#include "support/HtmlReport.h"
#include "upload/gui/TasksGridLayout.h"
#include "widgets/ConditionFilterProxy.h"
#include "widgets/DataSetView.h"
#include "widgets/GridPage.h"
#include "widgets/GridView.h"
#include "widgets/PictureDelegate.h"
#include "widgets/Pictures.h"

#include <QGridLayout>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

#include <map>
#include <set>

namespace k4::gui {

namespace {

constexpr int LedColumnWidth = 26;

struct SummaryBox {
    DataSetId Summary;
    const char* Caption;
    const char* Picture;
    const char* ViewName;
    int Row;
    int Column;
};

constexpr std::array<SummaryBox, 4> Boxes{{
    {DataSetId::HealthCheck, "Configuration", "page_configuration", "tvConfigSumm", 0, 0},
    {DataSetId::Events, "Events", "page_events", "tvEventSumm", 0, 1},
    {DataSetId::Tasks, "Tasks", "page_tasks", "tvTaskSumm", 1, 0},
    {DataSetId::Logging, "Logging", "page_logging", "tvLogSumm", 1, 1},
}};

// A box with its icon and bold caption above a grid that has no frame of its own.
GridView* NewSummaryBox(QWidget* parent, const SummaryBox& box, QGridLayout* grid)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString("box") + box.Caption);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAutoFillBackground(true);
    frame->setBackgroundRole(QPalette::Base);

    auto* icon = new QLabel(frame);
    icon->setPixmap(PicturePixmap(box.Picture, 20));
    auto* caption = new QLabel(box.Caption, frame);
    QFont bold = caption->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() + 1);
    caption->setFont(bold);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(8, 6, 8, 4);
    header->setSpacing(6);
    header->addWidget(icon);
    header->addWidget(caption, 1);

    auto* line = new QFrame(frame);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet("color: #c6d0db;");

    auto* view = new GridView(frame);
    view->setObjectName(box.ViewName);
    view->SetEmptyText("Not checked yet");
    view->setFrameShape(QFrame::NoFrame);

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(line);
    layout->addWidget(view, 1);
    // below the verdict line
    grid->addWidget(frame, box.Row + 1, box.Column);
    grid->setRowStretch(box.Row + 1, 1);
    return view;
}

QLabel* NewVerdictLine(QWidget* parent)
{
    auto* line = new QLabel("Not checked yet", parent);
    line->setObjectName("lblVerdict");
    QFont bold = line->font();
    bold.setBold(true);
    line->setFont(bold);
    line->setWordWrap(true);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    line->setFocusPolicy(Qt::StrongFocus);
    return line;
}

QString Counted(int count, const char* one, const char* many)
{
    return QString::number(count) + " " + (count == 1 ? one : many);
}

} // namespace

SummaryPage::SummaryPage(QWidget* parent)
    : QWidget(parent), verdict_(NewVerdictLine(this)), preview_(new RowPreview(this, "prvSummary", {}))
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(6);
    grid->addWidget(verdict_, 0, 0, 1, 2);
    for (const SummaryBox& box : Boxes)
        Summary(box.Summary).View = NewSummaryBox(this, box, grid);
    grid->addWidget(preview_, 3, 0, 1, 2);
}

void SummaryPage::Bind(TdataK4Support& data)
{
    data_ = &data;
    BindSummary(DataSetId::HealthCheck, data.cdsHealthCheck, {"TestName", "TestResultText", "TestResult"}, "TestName",
                RequirementPreview());
    // The result ("4.1.9.0  [upgrade to 4.3.1.0]") is read whole; the name gives way.
    Summary(DataSetId::HealthCheck).Binding->FitColumn(1);
    BindSummary(DataSetId::Events, data.cdsEvents, {"PROJECT", "REPORTNAME", "TEXT", "RESULT"}, "",
                EventsGridLayout().Preview);
    BindSummary(DataSetId::Tasks, data.cdsTasks, {"PROJECT", "REPORTNAME", "TEXT", "RESULT"}, "",
                TasksGridLayout().Preview);
    BindSummary(DataSetId::Logging, data.cdsLogging, {"Name", "Result"}, "", {{"Log file", "Name"}, {"Path", "Text"}});
    for (const DataSetId linked : {DataSetId::HealthCheck, DataSetId::Events})
        connect(Summary(linked).Model, &QAbstractItemModel::modelReset, this, &SummaryPage::LinkSharedCauses);
}

void SummaryPage::LinkSharedCauses()
{
    // the names go to the preview: the box keeps the key's name in sight
    std::map<int, QString> notes;
    std::set<int> followers;
    followerNames_.clear();
    for (const SharedCause& cause : MissingKeyCauses(*data_)) {
        std::string names;
        for (const int row : cause.EventRows) {
            const std::string name = data_->cdsEvents.UncutText(row, EventField::REPORTNAME);
            names += (names.empty() ? "" : ", ") + (name.empty() ? std::string(NoName) : name);
            followers.insert(row);
        }
        notes[cause.KeyRow] =
            Counted(static_cast<int>(cause.EventRows.size()), "rule follows", "rules follow") + " from it";
        followerNames_[cause.KeyRow] = names;
    }
    Summary(DataSetId::HealthCheck).Model->SetRowNotes(1, std::move(notes));
    Summary(DataSetId::Events).Filter->HideDataRows(followers);
    if (eventsChecked_)
        Summary(DataSetId::Events)
            .View->SetEmptyText(followers.empty() ? "No problems found"
                                                  : "No other problems: the rules whose key is missing are listed "
                                                    "with the key, under Configuration");
}

// The last column is the result, the worst first; the filter is active from
// the start. A TEXT column is the reason beside the light: its first line,
// whole as the hint of both.
void SummaryPage::BindSummary(DataSetId summary, DataSet& data, const std::vector<std::string>& columns,
                              const std::string& thenBy, std::vector<PreviewField> preview)
{
    SummaryView& view = Summary(summary);
    auto* model = new DataSetModel(data, {columns, {}, {}, columns.back(), Qt::DescendingOrder, thenBy}, view.View);
    const int result = static_cast<int>(columns.size()) - 1;
    if (const int reason = model->ColumnOf("TEXT"); reason >= 0) {
        model->SetFirstLineColumn(reason);
        model->SetHintField(result, data.FieldIndex("TEXT"));
    }
    if (const int name = model->ColumnOf("REPORTNAME"); name >= 0)
        model->SetPlaceholder(name, NoName);
    connect(view.View, &QAbstractItemView::activated, this, [this, summary](const QModelIndex& index) {
        if (const int row = Summary(summary).Binding->DataRowOf(index); row >= 0)
            emit RowOpened(summary, row);
    });
    view.Model = model;
    view.Filter = new ConditionFilterProxy(view.View);
    view.Filter->setSourceModel(model);
    view.Binding = new DataSetView(view.View, model, view.Filter, {.Headers = false, .HorizontalLines = false});
    // the preview shows the row the user moved to, in whichever box
    connect(view.View->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, summary, &data, preview = std::move(preview)](const QModelIndex& current) {
                if (!Summary(summary).View->hasFocus())
                    return;
                preview_->SetFields(preview);
                preview_->SetFacts(summary == DataSetId::HealthCheck
                                       ? RowPreview::RowFacts([this](const DataSet&, int row) {
                                             const auto names = followerNames_.find(row);
                                             return names == followerNames_.end()
                                                        ? std::vector<std::pair<std::string, std::string>>{}
                                                        : std::vector<std::pair<std::string, std::string>>{
                                                              {"Rules that follow from it", names->second}};
                                         })
                                       : RowPreview::RowFacts());
                preview_->ShowRow(data, Summary(summary).Binding->DataRowOf(current));
            });
    for (int column = 0; column < result; ++column)
        view.Binding->StretchColumn(column);
    view.Binding->FixColumn(result, LedColumnWidth);
    view.View->setItemDelegateForColumn(
        result, new PictureDelegate(view.View, LedPictures(), PictureDelegate::TextMode::None, false));
    model->SetValueTexts(result, LedPictures());
    ResetFilter(summary);
}

void SummaryPage::ResetFilter(DataSetId summary)
{
    ConditionFilterProxy* filter = Summary(summary).Filter;
    filter->ResetToSingleCondition(filter->sourceModel()->columnCount() - 1, 0);
}

void SummaryPage::ShowVerdict(TDateTime checked)
{
    const ResultCounts counts = CountResults(*data_);
    const QString text = Counted(counts.Problems, "Problem", "Problems") + " / " +
                         Counted(counts.Warnings, "Warning", "Warnings") + " / " + QString::number(counts.OK) +
                         " OK \u00b7 Checked " + QString::fromStdString(FormatDateTime("hh:nn:ss", checked));
    verdict_->setText(text);
    verdict_->setAccessibleName(text);
}

void SummaryPage::ExplainEmpty(DataSetId summary)
{
    Summary(summary).View->SetEmptyText("No problems found");
    if (summary == DataSetId::Events) {
        eventsChecked_ = true;
        LinkSharedCauses();
    }
}

ConditionFilterProxy* SummaryPage::Filter(DataSetId summary) const
{
    return Summary(summary).Filter;
}

QTreeView* SummaryPage::View(DataSetId summary) const
{
    return Summary(summary).View;
}

} // namespace k4::gui
