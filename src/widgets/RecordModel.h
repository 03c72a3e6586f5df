#pragma once
// The current row of a data set as a vertical list: one row per field, its
// label and its value's text (a picture list's description where the field has
// one). Empty values when the data set has no rows.
#include "model/DataSet.h"
#include "widgets/Pictures.h"

#include <QAbstractTableModel>

#include <string>
#include <vector>

namespace k4::gui {

struct DetailField {
    std::string Field;
    QString Label; // what a person reads ("Rule id")
    const TPictureList* Pictures = nullptr;
};

class RecordModel : public QAbstractTableModel, private IDataSetObserver {
    Q_OBJECT
public:
    RecordModel(DataSet& data, const std::vector<DetailField>& fields, QObject* parent = nullptr);
    ~RecordModel() override;

    DataSet& Rows() const { return data_; }
    // The text of a field of the current row; empty when there is none.
    QString Text(std::string_view field) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    void RecordChanged();

private:
    void DataChanged() override { ValuesChanged(); }
    void RowInserted(int) override { ValuesChanged(); }
    void FieldChanged(int row, int) override;
    void CurrentChanged(int) override { ValuesChanged(); }
    void ValuesChanged();

    DataSet& data_;
    std::vector<DetailField> details_;
    std::vector<int> fields_;
};

} // namespace k4::gui
