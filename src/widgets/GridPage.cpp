#include "widgets/GridPage.h"

#include "platform/DateTime.h"
#include "widgets/DataSetView.h"
#include "widgets/GridView.h"

#include <QTreeView>
#include <QVBoxLayout>

namespace k4::gui {

namespace {
constexpr int CellMargins = 12;
} // namespace

GridPage::GridPage(QWidget* parent, const char* gridName, const char* viewName) : QWidget(parent)
{
    view_ = NewGridView(this, gridName, viewName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(Grid());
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

void GridPage::SetEmptyText(const QString& text)
{
    view_->SetEmptyText(text);
}

void GridPage::Bind(DataSet& data, const GridPageLayout& layout, ButtonColumnDelegate::ClickHandler buttonClick)
{
    DataSetLayout modelLayout{{""}, {}, layout.GroupBy, layout.SortField, layout.SortOrder};
    for (const GridColumn& column : layout.Columns)
        modelLayout.Columns.push_back(column.Field);
    auto* model = new DataSetModel(data, modelLayout, view_);
    binding_ = new DataSetView(view_, model);

    for (int i = 1; i <= static_cast<int>(layout.Columns.size()); ++i) {
        const GridColumn& column = layout.Columns[static_cast<std::size_t>(i - 1)];
        if (column.Hidden) {
            view_->setColumnHidden(i, true);
            continue;
        }
        if (column.Field.empty()) {
            auto* buttons = new ButtonColumnDelegate(view_, layout.Buttons, layout.DefaultButton, buttonClick);
            binding_->FixColumn(i, buttons->ColumnWidth());
            view_->setItemDelegateForColumn(i, buttons);
            continue;
        }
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
        if (column.Width == FitDateTime)
            binding_->FixColumn(i, DateTimeWidth());
        else if (column.Width > 0)
            binding_->FixColumn(i, column.Width);
        else
            binding_->StretchColumn(i);
    }
}

} // namespace k4::gui
