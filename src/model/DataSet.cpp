/*
 * Holds the table as one flat vector of values, one field count per row, addressed by slot; order_
 * maps rows to slots back to front, and uncut_ keeps the full text of any String value that was
 * cut. Insert, Delete, SetField and navigation change this state and then report through Notify,
 * which during a freeze only records that something changed, so that EnableControls can send a
 * single DataChanged. Reads find their position through Slot and their kind through Read, so a
 * null field reads as its kind's empty value.
 */
#include "model/DataSet.h"

#include "platform/Convert.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <limits>

namespace k4 {

namespace {

// Returned by reference when there is no current row, so it must outlive every call.
const FieldValue NullValue;

[[noreturn]] void CannotAccess(const FieldDef& def, const char* type)
{
    throw EDatabaseError("Cannot access field '" + def.Name + "' as type " + type);
}

// The value must be of kind T or null; null gives T's empty value.
template <class T>
T Read(const FieldValue& value, const FieldDef& def, const char* type)
{
    if (std::holds_alternative<std::monostate>(value))
        return T{};
    if (const T* v = std::get_if<T>(&value))
        return *v;
    // Any other kind, such as a string read as DateTime, throws rather than being converted.
    CannotAccess(def, type);
}

// Unlike Read, null is no answer here: Store handles null before it calls Keep, so a value of any
// kind but T throws, and the text "5" never lands in an Integer field.
template <class T>
T Keep(const FieldValue& value, const FieldDef& def, const char* type)
{
    if (const T* v = std::get_if<T>(&value))
        return *v;
    throw EDatabaseError("Invalid value for field '" + def.Name + "' of type " + type);
}

} // namespace

DataSet::DataSet(std::string name, std::vector<FieldDef> fields) : name_(std::move(name)), fields_(std::move(fields)) {}

template <class F>
void DataSet::Notify(F&& f)
{
    // Only the fact of a change is kept, not the message, so observers must re-read everything
    // when EnableControls sends DataChanged.
    if (frozen_ > 0) {
        changedWhileFrozen_ = true;
        return;
    }
    // By index: an observer may remove itself while being told.
    for (std::size_t i = 0; i < observers_.size(); ++i) // NOLINT(modernize-loop-convert)
        f(*observers_[i]);
}

int DataSet::FindField(std::string_view name) const
{
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (platform::SameTextAscii(fields_[i].Name, name))
            return static_cast<int>(i);
    }
    return -1;
}

int DataSet::FieldIndex(std::string_view name) const
{
    const int field = FindField(name);
    if (field < 0)
        throw EDatabaseError("Field '" + std::string(name) + "' not found");
    return field;
}

void DataSet::EmptyDataSet()
{
    values_.clear(); // keeps the capacity for the refill that usually follows
    order_.clear();
    uncut_.clear();
    current_ = -1;
    eof_ = true;
    Notify([](IDataSetObserver& o) { o.DataChanged(); });
    Notify([](IDataSetObserver& o) { o.CurrentChanged(-1); });
}

void DataSet::Insert()
{
    // With no current row the new row goes in at row 0.
    const int row = current_ < 0 ? 0 : current_;
    const auto slot = static_cast<int32_t>(order_.size());
    // Slots are dense, so the next one is order_.size(); its values start as null.
    values_.resize(values_.size() + fields_.size());
    // Example: order_ {0,1} (row 0 is slot 1) with current row 1: slot 2 goes in at order_.end() -
    // 1, giving {0,2,1}, so it is row 1 and the old row 1 moves to row 2.
    order_.insert(order_.end() - row, slot);
    current_ = row;
    eof_ = false;
    Notify([row](IDataSetObserver& o) { o.RowInserted(row); });
    Notify([row](IDataSetObserver& o) { o.CurrentChanged(row); });
}

void DataSet::Reserve(int rows)
{
    // A negative count counts as zero.
    const auto wanted = static_cast<std::size_t>(std::max(rows, 0));
    if (wanted <= order_.capacity())
        return;
    // Growing at least twofold, so that fills that reserve piece by piece stay linear.
    const std::size_t room = std::max(wanted, 2 * order_.capacity());
    // Example: capacity 100 and Reserve(150) make room for max(150, 200) = 200 rows.
    values_.reserve(room * fields_.size());
    order_.reserve(room);
}

void DataSet::Delete()
{
    if (current_ < 0)
        throw EDatabaseError("No current record in " + name_);
    const std::size_t width = fields_.size();
    const auto position = order_.end() - 1 - current_;
    const auto slot = static_cast<std::size_t>(*position);
    // With dense slots the highest slot is the old row count minus one.
    const std::size_t last = order_.size() - 1;
    order_.erase(position);
    // The deleted row's cut texts are erased before the last row's entries move into the same
    // keys.
    for (std::size_t field = 0; field < width; ++field)
        uncut_.erase(slot * width + field);
    // Slots stay dense, as Insert expects: the last slot's row moves into the
    // freed one.
    if (slot != last) {
        // Example: width 2 and slots 0..3, deleting slot 1: values 6..7 move to 2..3, order_'s
        // entry 3 becomes 1, and values_ shrinks to 6.
        std::move(values_.begin() + static_cast<std::ptrdiff_t>(last * width), values_.end(),
                  values_.begin() + static_cast<std::ptrdiff_t>(slot * width));
        *std::find(order_.begin(), order_.end(), static_cast<int32_t>(last)) = static_cast<int32_t>(slot);
        for (std::size_t field = 0; field < width; ++field)
            if (auto moved = uncut_.extract(last * width + field))
                uncut_[slot * width + field] = std::move(moved.mapped());
    }
    values_.resize(last * width);
    // The following row now has the same index, so current_ stays unless it was the last row; with
    // none left it becomes -1.
    current_ = std::min(current_, RecordCount() - 1);
    eof_ = order_.empty();
    Notify([](IDataSetObserver& o) { o.DataChanged(); });
    Notify([this](IDataSetObserver& o) { o.CurrentChanged(current_); });
}

void DataSet::SetField(int field, FieldValue value)
{
    if (current_ < 0)
        throw EDatabaseError("No current record in " + name_);
    // The value goes on as an lvalue so that Store can convert it in place and move it into the
    // slot.
    Assign(current_, field, value);
}

void DataSet::SetField(std::string_view name, FieldValue value)
{
    SetField(FieldIndex(name), std::move(value));
}

void DataSet::SetRowField(int row, int field, FieldValue value)
{
    // Needs no current row; Slot asserts the row lies in range.
    Assign(row, field, value);
}

void DataSet::Assign(int row, int field, FieldValue& value)
{
    const std::size_t slot = Slot(row, field);
    const FieldDef& def = fields_[static_cast<std::size_t>(field)];
    const auto* text = std::get_if<std::string>(&value);
    // The uncut copy is kept only when a String field gets text longer in bytes than its size;
    // text converted from another kind keeps none.
    if (def.Type == FieldType::String && text && text->size() > static_cast<std::size_t>(def.Size))
        uncut_[slot] = *text;
    else if (!uncut_.empty()) // most fills cut nothing: no lookup per value
        uncut_.erase(slot);
    // Store may move the value away, so the uncut copy above has to be taken first.
    Store(field, value, values_[slot]);
    Notify([row, field](IDataSetObserver& o) { o.FieldChanged(row, field); });
}

// Converted where it is and moved into the slot once: a fill stores millions
// of values, and every move of a short text is a copy.
void DataSet::Store(int field, FieldValue& value, FieldValue& slot) const
{
    const FieldDef& def = fields_[static_cast<std::size_t>(field)];
    if (std::holds_alternative<std::monostate>(value)) {
        slot = std::monostate();
        return;
    }
    switch (def.Type) {
    case FieldType::String:
    case FieldType::Memo: {
        // Any other kind becomes its text form first, so 42 in a text field is stored as "42".
        if (!std::holds_alternative<std::string>(value))
            value = ValueText(value);
        std::string& text = std::get<std::string>(value);
        const auto size = static_cast<std::size_t>(def.Size);
        // a text of no more bytes has no more characters
        if (def.Type == FieldType::String && text.size() > size)
            text = platform::CutToChars(text, size);
        slot = std::move(value);
        return;
    }
    case FieldType::SmallInt: {
        const auto v = Keep<int32_t>(value, def, "SmallInt");
        // Held as int32_t and range-checked here, so 40000 throws instead of wrapping.
        if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
            throw EDatabaseError(std::to_string(v) + " is not a valid value for field '" + def.Name +
                                 "'. The allowed range is -32768 to 32767");
        slot = v;
        return;
    }
    case FieldType::Integer:
        slot = Keep<int32_t>(value, def, "Integer");
        return;
    case FieldType::DateTime:
        slot = Keep<TDateTime>(value, def, "DateTime");
        return;
    case FieldType::Boolean:
        slot = Keep<bool>(value, def, "Boolean");
        return;
    }
    // Reached only for a FieldType outside the listed ones.
    throw EDatabaseError("Unknown type of field '" + def.Name + "'");
}

void DataSet::First()
{
    current_ = order_.empty() ? -1 : 0;
    eof_ = order_.empty();
    Notify([this](IDataSetObserver& o) { o.CurrentChanged(current_); });
}

void DataSet::Next()
{
    // Example: with three rows, Next on row 2 keeps current_ at 2 and sets Eof; observers are told
    // either way.
    if (current_ + 1 < RecordCount())
        ++current_;
    else
        eof_ = true; // stays on the last row, as the walks rely on
    Notify([this](IDataSetObserver& o) { o.CurrentChanged(current_); });
}

void DataSet::SetCurrentRow(int row)
{
    K4_ASSERT(row >= 0 && row < RecordCount());
    current_ = row;
    eof_ = false;
    Notify([row](IDataSetObserver& o) { o.CurrentChanged(row); });
}

std::size_t DataSet::Slot(int row, int field) const
{
    K4_ASSERT(row >= 0 && row < RecordCount());
    K4_ASSERT(field >= 0 && field < static_cast<int>(fields_.size()));
    // Row 0 is the last entry of order_, the last row the first.
    const auto slot = static_cast<std::size_t>(order_[order_.size() - 1 - static_cast<std::size_t>(row)]);
    return slot * fields_.size() + static_cast<std::size_t>(field);
}

const FieldValue& DataSet::Value(int row, int field) const
{
    return values_[Slot(row, field)];
}

std::string DataSet::UncutText(int row, int field) const
{
    // A text never cut has no entry, so the stored text is already the full one.
    const auto found = uncut_.find(Slot(row, field));
    return found != uncut_.end() ? found->second : Text(row, field);
}

const FieldValue& DataSet::Value(int field) const
{
    // With no current row every field reads as null, which the As readers turn into an empty
    // value.
    return current_ < 0 ? NullValue : Value(current_, field);
}

std::string DataSet::Text(int row, int field) const
{
    return ValueText(Value(row, field));
}

int32_t DataSet::Integer(int row, int field) const
{
    return Read<int32_t>(Value(row, field), fields_[static_cast<std::size_t>(field)], "Integer");
}

std::string DataSet::AsString(int field) const
{
    return ValueText(Value(field));
}

std::string DataSet::AsString(std::string_view name) const
{
    return AsString(FieldIndex(name));
}

int32_t DataSet::AsInteger(int field) const
{
    return Read<int32_t>(Value(field), fields_[static_cast<std::size_t>(field)], "Integer");
}

int32_t DataSet::AsInteger(std::string_view name) const
{
    return AsInteger(FieldIndex(name));
}

TDateTime DataSet::AsDateTime(std::string_view name) const
{
    const int field = FieldIndex(name);
    return Read<TDateTime>(Value(field), fields_[static_cast<std::size_t>(field)], "DateTime");
}

bool DataSet::AsBoolean(std::string_view name) const
{
    const int field = FieldIndex(name);
    return Read<bool>(Value(field), fields_[static_cast<std::size_t>(field)], "Boolean");
}

void DataSet::DisableControls()
{
    ++frozen_;
}

void DataSet::EnableControls()
{
    K4_ASSERT(frozen_ > 0);
    // Only the call that brings the count back to zero, and only after a change, notifies.
    if (--frozen_ > 0 || !changedWhileFrozen_)
        return;
    changedWhileFrozen_ = false;
    Notify([](IDataSetObserver& o) { o.DataChanged(); });
}

void DataSet::AddObserver(IDataSetObserver* observer)
{
    observers_.push_back(observer);
}

void DataSet::RemoveObserver(IDataSetObserver* observer)
{
    // Removes every copy of the pointer, should it have been added twice.
    std::erase(observers_, observer);
}

std::string DataSet::ValueText(const FieldValue& value)
{
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const std::string& text) const { return text; }
        std::string operator()(int32_t number) const { return std::to_string(number); }
        std::string operator()(TDateTime when) const { return DateTimeToStr(when); }
        std::string operator()(bool truth) const { return truth ? "True" : "False"; }
    };
    return std::visit(Visitor{}, value);
}

std::string DataSet::ValueText(const FieldValue& value, const FormatSettings& formats)
{
    // Only date-times use the given formats; other kinds read as in the one-argument form.
    if (const auto* when = std::get_if<TDateTime>(&value))
        return DateTimeToStr(*when, formats);
    return ValueText(value);
}

} // namespace k4
