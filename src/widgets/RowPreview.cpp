#include "widgets/RowPreview.h"

#include "widgets/DataSetModel.h"

namespace k4::gui {

namespace {

constexpr int PreviewLines = 4;

// A value of several lines continues under its first, indented.
QString Lines(const std::string& text)
{
    QString value = QString::fromStdString(text).trimmed();
    value.replace("\r\n", "\n");
    value.replace('\n', "\n    ");
    return value;
}

std::string PathOf(const std::string& folder, const std::string& name)
{
    if (folder.empty() || name.empty())
        return folder + name;
    const char last = folder.back();
    return last == '\\' || last == '/' ? folder + name : folder + "\\" + name;
}

} // namespace

RowPreview::RowPreview(QWidget* parent, const QString& name, std::vector<PreviewField> fields)
    : QPlainTextEdit(parent), fields_(std::move(fields))
{
    setObjectName(name);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Tab leaves it, as it leaves a grid
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setPlaceholderText("Select a row to read all of it here");
}

void RowPreview::Follow(DataSetModel* model)
{
    DataSet& data = model->Rows();
    connect(model, &DataSetModel::CurrentRowChanged, this, [this, &data](int row) { ShowRow(data, row); });
    connect(model, &QAbstractItemModel::modelReset, this, [this, &data] { ShowRow(data, data.CurrentRow()); });
}

void RowPreview::ShowRow(const DataSet& data, int row)
{
    QStringList lines;
    const auto add = [&lines](const QString& label, const std::string& text) {
        if (const QString value = Lines(text); !value.isEmpty())
            lines << label + ": " + value;
    };
    if (row >= 0 && row < data.RecordCount()) {
        for (const PreviewField& field : fields_) {
            std::string text = data.UncutText(row, data.FieldIndex(field.Field));
            if (!field.Then.empty())
                text = PathOf(text, data.UncutText(row, data.FieldIndex(field.Then)));
            add(field.Label, text);
        }
        if (facts_)
            for (const auto& [label, text] : facts_(data, row))
                add(QString::fromStdString(label), text);
    }
    const QString text = lines.join('\n');
    if (text != toPlainText())
        setPlainText(text);
    setAccessibleDescription(text);
}

QSize RowPreview::sizeHint() const
{
    const QSize hint = QPlainTextEdit::sizeHint();
    const QMargins margins = contentsMargins();
    return {hint.width(), fontMetrics().lineSpacing() * PreviewLines + margins.top() + margins.bottom() +
                              static_cast<int>(document()->documentMargin() * 2)};
}

} // namespace k4::gui
