#pragma once
// An in-memory table with fixed typed fields, the store behind every page.
// A new row is inserted before the current row and becomes current, so a fill
// leaves its rows in the reverse of the order it added them. All views bound to
// one data set share its current row.
#include "platform/DateTime.h"
#include "platform/LargeBlock.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace k4 {

enum class FieldType { String, Memo, SmallInt, Integer, DateTime, Boolean };

struct FieldDef {
    std::string Name;
    FieldType Type;
    int Size = 0; // characters, String fields only
};

// null, text, integer, date-time (as TDateTime) or Boolean
using FieldValue = std::variant<std::monostate, std::string, int32_t, TDateTime, bool>;

// Told about changes; a frozen data set tells only DataChanged when thawed.
class IDataSetObserver {
public:
    virtual ~IDataSetObserver() = default;
    // Rows replaced wholesale, or anything (current row included) changed while
    // frozen: re-read everything.
    virtual void DataChanged() = 0;
    virtual void RowInserted(int row) = 0;
    virtual void FieldChanged(int row, int field) = 0;
    virtual void CurrentChanged(int row) = 0; // -1 when empty
};

class DataSet {
public:
    DataSet(std::string name, std::vector<FieldDef> fields);
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    const std::string& Name() const { return name_; }
    const std::vector<FieldDef>& Fields() const { return fields_; }
    // Raises EDatabaseError "Field '%s' not found" for an unknown name.
    int FieldIndex(std::string_view name) const;
    int FindField(std::string_view name) const; // -1 when unknown

    int RecordCount() const { return static_cast<int>(order_.size()); }
    void EmptyDataSet();

    // Inserts an empty row before the current row; it becomes current.
    void Insert();
    // Room for this many rows in all, made at once: a fill that knows its
    // count moves no rows while it inserts.
    void Reserve(int rows);
    // Removes the current row; the row after it becomes current, or the one
    // before when it was the last. EDatabaseError when there is no current row.
    void Delete();
    // Stores a value converted to the field's type: any value becomes text in a
    // text field (cut to its size), integers, date-times and Booleans go into
    // fields of their own kind only (EDatabaseError otherwise); null clears.
    // EDatabaseError when there is no current row.
    void SetField(int field, FieldValue value); // on the current row
    void SetField(std::string_view name, FieldValue value);
    void SetRowField(int row, int field, FieldValue value);

    // Navigation; Eof is true once Next passes the last row (or when empty).
    void First();
    void Next();
    bool Eof() const { return eof_; }
    int CurrentRow() const { return current_; } // -1 when empty
    void SetCurrentRow(int row);

    // Reads of the current row (null when there is none). Null reads as "", 0,
    // 0 or false; reading a field as another kind raises EDatabaseError.
    std::string AsString(int field) const;
    std::string AsString(std::string_view name) const;
    int32_t AsInteger(int field) const;
    int32_t AsInteger(std::string_view name) const;
    TDateTime AsDateTime(std::string_view name) const;
    bool AsBoolean(std::string_view name) const;
    const FieldValue& Value(int field) const;

    // Reads of any row.
    const FieldValue& Value(int row, int field) const;
    std::string Text(int row, int field) const; // the text form (below)
    // The text as it was given, before the field's size cut it: what a cut
    // path stood for.
    std::string UncutText(int row, int field) const;
    int32_t Integer(int row, int field) const; // 0 when null

    // Freeze: observers hear nothing until the last EnableControls, which tells
    // them DataChanged once.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return frozen_ > 0; }

    void AddObserver(IDataSetObserver* observer);
    void RemoveObserver(IDataSetObserver* observer);

    // Text form of a value: text as is, integers in decimal, date-times in the
    // user's formats, Booleans "True"/"False", null "".
    static std::string ValueText(const FieldValue& value);
    // The same with the formats given: for many values, read once.
    static std::string ValueText(const FieldValue& value, const FormatSettings& formats);

private:
    void Assign(int row, int field, FieldValue& value);
    void Store(int field, FieldValue& value, FieldValue& slot) const;
    template <class F>
    void Notify(F&& f);
    std::size_t Slot(int row, int field) const;

    std::string name_;
    std::vector<FieldDef> fields_;
    // Rows are stored in the order they were added, one field count of values
    // each, and never reordered. order_ lists their slots in reverse row order, so
    // that the usual insert (before the first row) is an append.
    std::vector<FieldValue, platform::LargeBlockAllocator<FieldValue>> values_;
    std::vector<int32_t> order_;
    std::unordered_map<std::size_t, std::string> uncut_; // by slot, for the texts that were cut
    std::vector<IDataSetObserver*> observers_;
    int current_ = -1;
    bool eof_ = true;
    int frozen_ = 0;
    bool changedWhileFrozen_ = false;
};

// Keeps a data set frozen for a scope, also when it ends by an exception.
class FrozenDataSet {
public:
    explicit FrozenDataSet(DataSet& data) : data_(data) { data_.DisableControls(); }
    ~FrozenDataSet() { data_.EnableControls(); }
    FrozenDataSet(const FrozenDataSet&) = delete;
    FrozenDataSet& operator=(const FrozenDataSet&) = delete;

private:
    DataSet& data_;
};

} // namespace k4
