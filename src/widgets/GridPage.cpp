#include "widgets/GridPage.h"

#include "framework/QTMLib.h"
#include "platform/DateTime.h"
#include "widgets/DataSetView.h"
#include "widgets/GridFilterBox.h"
#include "widgets/GridView.h"

#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace k4::gui {

namespace {
constexpr int CellMargins = 12;
} // namespace

GridPage::GridPage(QWidget* parent, const char* gridName, const char* viewName, const char* filterName)
    : QWidget(parent)
{
    filter_ = new GridFilterBox(this, filterName);
    split_ = new QSplitter(Qt::Vertical, this);
    split_->setChildrenCollapsible(false);
    view_ = NewGridView(split_, gridName, viewName);
    split_->addWidget(Grid());
    split_->setStretchFactor(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(filter_);
    layout->addWidget(split_, 1);
}

// Wide enough for a date and time with wide digits in the user's formats.
int GridPage::DateTimeWidth() const
{
    const std::string widest = DateTimeToStr(EncodeDateTime(2000, 12, 28, 20, 58, 58));
    return view_->fontMetrics().horizontalAdvance(QString::fromStdString(widest)) + CellMargins;
}

QWidget* GridPage::Grid() const
{
    return view_->parentWidget();
}

QTreeView* GridPage::View() const
{
    return view_;
}

ButtonColumnDelegate* GridPage::RowButtons() const
{
    return view_->RowButtons();
}

void GridPage::SetEmptyText(const QString& text)
{
    view_->SetEmptyText(text);
}

void GridPage::SetStoreEmptyText(const QString& none)
{
    SetEmptyText(none + (QTMStoreInstalled() ? "." : ": the practice client's store is not installed."));
}

// The buttons' place in the layout becomes one column per visible button.
void GridPage::Bind(DataSet& data, const GridPageLayout& layout, ButtonColumnDelegate::ClickHandler buttonClick)
{
    auto* buttons = new ButtonColumnDelegate(view_, layout.Buttons, layout.DefaultButton, std::move(buttonClick));
    DataSetLayout modelLayout{{""}, {""}, layout.GroupBy, layout.SortField, layout.SortOrder};
    std::vector<const GridColumn*> columns{nullptr};
    for (const GridColumn& column : layout.Columns) {
        const int count = column.Field.empty() ? buttons->ColumnCount() : 1;
        for (int i = 0; i < count; ++i) {
            modelLayout.Columns.push_back(column.Field);
            modelLayout.Captions.push_back(column.Caption);
            columns.push_back(&column);
        }
    }
    auto* model = new DataSetModel(data, modelLayout, view_);
    binding_ = new DataSetView(view_, model, nullptr, {.Headers = true});

    for (int i = 1; i < static_cast<int>(columns.size()); ++i) {
        const GridColumn& column = *columns[static_cast<std::size_t>(i)];
        if (column.Hidden) {
            view_->setColumnHidden(i, true);
        } else if (column.Field.empty()) {
            if (buttons->FirstColumn() < 0)
                buttons->Install(*model, i);
        } else {
            if (column.Pictures) {
                view_->setItemDelegateForColumn(i, new PictureDelegate(view_, *column.Pictures, column.Text));
                model->SetValueTexts(i, *column.Pictures);
            }
            if (column.FirstLine)
                model->SetFirstLineColumn(i);
            if (column.Hint)
                model->SetHintField(i, data.FieldIndex(column.Hint));
            if (column.Placeholder)
                model->SetPlaceholder(i, column.Placeholder);
            const bool text = !column.Pictures || column.Text != PictureDelegate::TextMode::None;
            const int width = column.Width == FitDateTime ? DateTimeWidth() : column.Width;
            if (width <= 0)
                binding_->StretchColumn(i);
            else if (text)
                binding_->SizeColumn(i, width);
            else
                binding_->FixColumn(i, width);
        }
    }
    view_->SetRowButtons(buttons);
    filter_->Attach(view_);
    if (!layout.Preview.empty()) {
        // named after the grid: grdEvents, prvEvents
        preview_ = new RowPreview(split_, "prv" + Grid()->objectName().mid(3), layout.Preview);
        split_->addWidget(preview_);
        split_->setStretchFactor(1, 0);
        preview_->Follow(model);
        // Tab goes on from the grid to its preview
        setTabOrder(view_, preview_);
    }
}

} // namespace k4::gui
