#pragma once
// The whole of the current row below a grid: the reason, the advice and the
// path that a cell cuts, as text the user can select and copy, reachable with
// Tab like any other control.
#include "model/DataSet.h"

#include <QPlainTextEdit>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace k4::gui {

class DataSetModel;

struct PreviewField {
    QString Label;
    std::string Field;
    std::string Then = {}; // a second field, joined to the first as a path
};

class RowPreview : public QPlainTextEdit {
    Q_OBJECT
public:
    // Facts the core gives about a row beyond its fields, as label and text.
    using RowFacts = std::function<std::vector<std::pair<std::string, std::string>>(const DataSet&, int row)>;

    RowPreview(QWidget* parent, const QString& name, std::vector<PreviewField> fields);

    // Follows the current row of the model's data set, and its refills.
    void Follow(DataSetModel* model);
    // Another data set's texts, for a preview below several grids.
    void SetFields(std::vector<PreviewField> fields) { fields_ = std::move(fields); }
    void SetFacts(RowFacts facts) { facts_ = std::move(facts); }
    // A data set row, or nothing for -1 (a group row).
    void ShowRow(const DataSet& data, int row);

    QSize sizeHint() const override;

private:
    std::vector<PreviewField> fields_;
    RowFacts facts_;
};

} // namespace k4::gui
