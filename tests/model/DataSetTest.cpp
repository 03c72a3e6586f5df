/*
 * Exercises DataSet, an in-memory table of typed fields with a current row. The tests cover insert
 * position, delete, growth over many rows, field lookup by name, cutting of text to field size,
 * type and range checks, typed reads and observer events. MakeSet builds the six-field set every
 * test uses: a 5-character string, a memo, a 16-bit and a 32-bit integer, a date-time and a flag.
 * Names lists column 0 in row order, and Add inserts a row and names it. Insert places the new row
 * at the current position and makes it current, so repeated Adds read back newest first.
 */
#include "model/DataSet.h"

#include "TempDir.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace k4 {
namespace {

// Turns each notification into a short string, so a test can compare the whole sequence, order
// included, with one vector.
class Recorder : public IDataSetObserver {
public:
    void DataChanged() override { events.push_back("data"); }
    void RowInserted(int row) override { events.push_back("insert " + std::to_string(row)); }
    void FieldChanged(int row, int field) override
    {
        events.push_back("field " + std::to_string(row) + "," + std::to_string(field));
    }
    void CurrentChanged(int row) override { events.push_back("current " + std::to_string(row)); }
    std::vector<std::string> events;
};

DataSet MakeSet()
{
    return DataSet("cdsTest", {{"Name", FieldType::String, 5},
                               {"Notes", FieldType::Memo},
                               {"Small", FieldType::SmallInt},
                               {"Number", FieldType::Integer},
                               {"When", FieldType::DateTime},
                               {"Flag", FieldType::Boolean}});
}

std::vector<std::string> Names(const DataSet& data)
{
    std::vector<std::string> names;
    for (int row = 0; row < data.RecordCount(); ++row)
        names.push_back(data.Text(row, 0));
    return names;
}

void Add(DataSet& data, const char* name)
{
    data.Insert();
    data.SetField(0, name);
}

TEST(DataSet, InsertGoesBeforeTheCurrentRowAndBecomesCurrent)
{
    DataSet data = MakeSet();
    Add(data, "a");
    Add(data, "b");
    Add(data, "c");
    EXPECT_EQ(Names(data), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(data.CurrentRow(), 0);

    // Rows are c, b, a here, so row 2 is a; d goes in at 2, pushing a to 3.
    data.SetCurrentRow(2); // before "a", in the middle of the stored order
    Add(data, "d");
    EXPECT_EQ(data.CurrentRow(), 2);
    // e goes in at 2 before the current d, giving c, b, e, d, a.
    Add(data, "e");
    EXPECT_EQ(Names(data), (std::vector<std::string>{"c", "b", "e", "d", "a"}));
    EXPECT_EQ(data.AsString("Name"), "e");

    data.EmptyDataSet();
    EXPECT_EQ(data.RecordCount(), 0);
    // An empty set has no current row, reported as -1.
    EXPECT_EQ(data.CurrentRow(), -1);
    Add(data, "f");
    EXPECT_EQ(Names(data), (std::vector<std::string>{"f"}));
}

TEST(DataSet, DeleteRemovesTheCurrentRowAndLaterInsertsKeepEveryOtherRow)
{
    DataSet data = MakeSet();
    for (const char* name : {"a", "b", "c", "d"})
        Add(data, name);
    // Rows are d, c, b, a, so row 3 is a; the 9-character name is cut to the 5 characters "long ".
    data.SetCurrentRow(3);
    data.SetField("Name", "long name"); // cut, its full text kept beside it
    data.SetCurrentRow(1);              // "c": a slot in the middle of the stored order
    // Removing c shifts the rows after it up one, and b takes over current position 1.
    data.Delete();
    EXPECT_EQ(Names(data), (std::vector<std::string>{"d", "b", "long "}));
    EXPECT_EQ(data.CurrentRow(), 1);
    // The full text travels with its row: it was on row 3 and is now on row 2.
    EXPECT_EQ(data.UncutText(2, 0), "long name");
    Add(data, "e"); // takes the next slot; nothing it writes may land on another row
    EXPECT_EQ(Names(data), (std::vector<std::string>{"d", "e", "b", "long "}));

    data.SetCurrentRow(3);
    data.Delete(); // the last row: the one before becomes current
    EXPECT_EQ(data.CurrentRow(), 2);
    // Deleting until the set is empty leaves no current row, and a delete on the empty set throws.
    while (data.RecordCount() > 0)
        data.Delete();
    EXPECT_EQ(data.CurrentRow(), -1);
    EXPECT_THROW(data.Delete(), EDatabaseError);
}

// Megabytes of values, grown by many inserts without a reserve: every value
// must survive the moves into larger blocks, a delete and a refill.
TEST(DataSet, ALargeFillKeepsEveryValue)
{
    DataSet data = MakeSet();
    const int rows = 30000;
    for (int i = 0; i < rows; ++i) {
        data.Insert();
        data.SetField(1, "notes of row number " + std::to_string(i));
        data.SetField(3, i);
    }
    // Row 0 holds the last insert, i = 29999; once it is gone row r holds rows - 2 - r, so row 0
    // then holds 29998.
    data.SetCurrentRow(0);
    data.Delete();
    ASSERT_EQ(data.RecordCount(), rows - 1);
    for (int row = 0; row < data.RecordCount(); ++row) {
        const int i = rows - 2 - row; // newest first
        ASSERT_EQ(data.Text(row, 1), "notes of row number " + std::to_string(i)) << row;
        ASSERT_EQ(data.Integer(row, 3), i) << row;
    }
    // After emptying, the set takes new rows as if it were fresh.
    data.EmptyDataSet();
    Add(data, "again");
    EXPECT_EQ(Names(data), (std::vector<std::string>{"again"}));
}

TEST(DataSet, WalkStopsOnTheLastRow)
{
    DataSet data = MakeSet();
    data.First();
    // On an empty set First leaves Eof true at once, so a walk loop runs zero times.
    EXPECT_TRUE(data.Eof());
    Add(data, "a");
    Add(data, "b");
    std::vector<std::string> seen;
    for (data.First(); !data.Eof(); data.Next())
        seen.push_back(data.AsString(0));
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "a"}));
    // After the walk the current row stays on the last row, 1, instead of moving past it.
    EXPECT_EQ(data.CurrentRow(), 1);
}

TEST(DataSet, FieldsAreFoundByNameWithoutRegardToCase)
{
    DataSet data = MakeSet();
    EXPECT_EQ(data.FieldIndex("Number"), 3);
    EXPECT_EQ(data.FieldIndex("NUMBER"), 3);
    // FindField reports an unknown name as -1, while FieldIndex throws with the name in the
    // message.
    EXPECT_EQ(data.FindField("Missing"), -1);
    try {
        data.FieldIndex("Missing");
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'Missing' not found");
    }
    data.Insert();
    EXPECT_THROW(data.SetField("Missing", 1), EDatabaseError);
}

TEST(DataSet, TextFieldsAreCutToTheirSizeInCharacters)
{
    DataSet data = MakeSet();
    data.Insert();
    const std::string fits = "\xc3\xa4\xc3\xb6\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80"; // äöü€😀: 5 characters, 13 bytes
    // The size counts characters, not bytes: fits is 13 bytes but 5 characters and stays whole,
    // while with a leading a its last 4-byte character no longer fits and is dropped whole, never
    // split.
    const std::pair<std::string, std::string> cases[] = {
        {"abcde", "abcde"}, {"abcdef", "abcde"}, {"abcdefgh", "abcde"},
        {fits, fits},       {fits + "x", fits},  {"a" + fits, "a\xc3\xa4\xc3\xb6\xc3\xbc\xe2\x82\xac"},
        {"", ""},
    };
    for (const auto& [written, kept] : cases) {
        data.SetField("Name", written);
        EXPECT_EQ(data.AsString("Name"), kept) << written;
    }
    // A number written to a string field becomes text and is cut the same way, 123456789 to 12345.
    data.SetField("Name", 123456789);
    EXPECT_EQ(data.AsString("Name"), "12345");

    const std::string longText(1000, 'x');
    // The memo field keeps all 1000 characters, unlike the sized string field.
    data.SetField("Notes", longText);
    EXPECT_EQ(data.AsString("Notes"), longText);
}

TEST(DataSet, ValuesOfTheWrongKindOrRangeAreRefused)
{
    DataSet data = MakeSet();
    // Writing a field with no row at all throws.
    EXPECT_THROW(data.SetField(0, "no row"), EDatabaseError);
    data.Insert();
    data.SetField("Small", -32768);
    data.SetField("Small", 32767);
    EXPECT_EQ(data.AsInteger("Small"), 32767);
    // 32768 is one past the 16-bit range; the refused write leaves the earlier 32767 in place.
    EXPECT_THROW(data.SetField("Small", 32768), EDatabaseError);
    EXPECT_EQ(data.AsInteger("Small"), 32767);
    // Each field takes only its own kind of value: text for the integer, or an integer for the
    // date-time or the flag, throws.
    EXPECT_THROW(data.SetField("Number", "12"), EDatabaseError);
    EXPECT_THROW(data.SetField("When", 1), EDatabaseError);
    EXPECT_THROW(data.SetField("Flag", 1), EDatabaseError);
    data.SetField("Number", 5);
    data.SetField("Name", "x");
    // Reading through a getter of the wrong kind throws as well.
    EXPECT_THROW(data.AsBoolean("Number"), EDatabaseError);
    EXPECT_THROW(data.AsInteger("Name"), EDatabaseError);
}

TEST(DataSet, NullAndTypedValuesReadInTheirForms)
{
    // These two variables fix the date and time formats that AsString uses for the date-time field
    // below.
    test::ScopedEnv date("ShortDateFormat", "dd/mm/yyyy");
    test::ScopedEnv time("LongTimeFormat", "hh:nn:ss");
    DataSet data = MakeSet();
    EXPECT_EQ(data.AsString("Name"), ""); // no row at all
    data.Insert();
    // Every field of a new row is null and reads as empty text; the typed getters read null as 0
    // or false.
    for (int field = 0; field < 6; ++field)
        EXPECT_EQ(data.AsString(field), "") << field;
    EXPECT_EQ(data.AsInteger("Number"), 0);
    EXPECT_EQ(data.AsInteger("Small"), 0);
    EXPECT_EQ(data.AsDateTime("When"), 0);
    EXPECT_FALSE(data.AsBoolean("Flag"));

    data.SetField("Number", -42);
    data.SetField("When", EncodeDateTime(2024, 3, 5, 14, 7, 9));
    data.SetField("Flag", true);
    data.SetField("Notes", "line 1\r\nline 2");
    EXPECT_EQ(data.AsString("Number"), "-42");
    EXPECT_EQ(data.AsString("When"), "05/03/2024 14:07:09");
    // A flag reads as True or False.
    EXPECT_EQ(data.AsString("Flag"), "True");
    EXPECT_EQ(data.AsString("Notes"), "line 1\r\nline 2");
    data.SetField("Flag", false);
    EXPECT_EQ(data.Text(0, 5), "False");
    // An empty FieldValue sets the field back to null, which reads as empty text and 0.
    data.SetField("Number", FieldValue{});
    EXPECT_EQ(data.Text(0, 3), "");
    EXPECT_EQ(data.Integer(0, 3), 0);
}

TEST(DataSet, ObserversHearEachChange)
{
    DataSet data = MakeSet();
    Recorder recorder;
    data.AddObserver(&recorder);
    data.Insert();
    data.SetField(3, 7);
    data.Insert();
    data.Next();
    data.First();
    data.EmptyDataSet();
    // Insert tells the insert and then the current change; SetField tells row and field; Next and
    // First tell only current moves; EmptyDataSet tells data and then current -1.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"insert 0", "current 0", "field 0,3", "insert 0", "current 0",
                                                         "current 1", "current 0", "data", "current -1"}));
    data.RemoveObserver(&recorder);
    data.Insert();
    // After RemoveObserver the insert reaches the recorder no more, so it still holds 9 events.
    EXPECT_EQ(recorder.events.size(), 9u);
}

TEST(DataSet, FrozenDataSetTellsOneDataChangedAtTheLastEnable)
{
    DataSet data = MakeSet();
    Recorder recorder;
    data.AddObserver(&recorder);
    // Disabling nests: two disables need two enables before any observer is told.
    data.DisableControls();
    data.DisableControls();
    data.EmptyDataSet();
    for (int i = 0; i < 3; ++i)
        Add(data, "x");
    data.First();
    data.EnableControls();
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(data.ControlsDisabled());
    data.EnableControls();
    // All changes made while frozen collapse into one data event at the outermost enable.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"data"}));
    EXPECT_FALSE(data.ControlsDisabled());

    // A freeze without changes says nothing.
    data.DisableControls();
    data.EnableControls();
    // A freeze with no change in between adds no event, so the count stays 1.
    EXPECT_EQ(recorder.events.size(), 1u);
    // An enable with no matching disable fails an assertion.
    EXPECT_THROW(data.EnableControls(), EAssertionFailed);
}

} // namespace
} // namespace k4
