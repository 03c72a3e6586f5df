/*
 * Checks the four data sets of TdataK4Support: their field names, types and sizes, the index
 * constants for those fields, cutting of long text to field size, and UpdateGroupResults.
 * UpdateGroupResults folds the health-check rows into a TVariantIndex that keeps one result per
 * group. Describe renders a whole layout as one string, so one comparison checks every field of a
 * set. The GroupResults fixture fills health-check rows, recomputes the index and reads single
 * groups from it.
 */
#include "model/dmK4Support.h"

#include "framework/QTXCollections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace k4 {
namespace {

// Names, types and sizes of the fields are the support report's format.
std::string Describe(const DataSet& data)
{
    // Indexed by the numeric value of FieldType, so this order must follow the enum's order:
    // String, Memo, SmallInt, Integer, DateTime, Boolean.
    static const char* const types[] = {"text", "memo", "int16", "int32", "datetime", "bool"};
    std::string text;
    for (const FieldDef& def : data.Fields()) {
        text += def.Name + ":" + types[static_cast<int>(def.Type)];
        // Only string fields show a size; the size of other field kinds is not part of the
        // compared text.
        if (def.Type == FieldType::String)
            text += std::to_string(def.Size);
        text += " ";
    }
    return text;
}

TEST(DataModule, FieldsOfTheFourDataSets)
{
    TdataK4Support data;
    EXPECT_EQ(Describe(data.cdsHealthCheck),
              "TestGroup:text255 TestName:text255 TestResultText:text255 TestResult:int16 "
              "Resolution:text255 LoggingLevel:int32 ");
    EXPECT_EQ(Describe(data.cdsEvents),
              "RULEID:text255 PRACTICECODE:text20 PROJECT:text255 REPORTID:text255 PROVIDER:text20 "
              "FRIENDLYFILENAME:text255 FILENAME:text255 PREPROCESSOR:text255 TARGETKEY:text255 "
              "TARGETURL:text255 PERMISSION:int32 TEXT:memo RESULT:int32 REPORTNAME:text255 ");
    EXPECT_EQ(Describe(data.cdsTasks),
              "PROVIDER:text20 FILEID:text255 CREATED:datetime LASTSUCCESS:datetime "
              "COMPLETED:datetime FILEPATH:text255 FILENAME:text255 FRIENDLYFILENAME:text255 "
              "STARTBYTE:int32 BLOCKSIZE:int32 PROJECT:text255 REPORTNAME:text255 TARGETKEY:text255 "
              "TARGETURL:text255 PRACTICECODE:text20 CONFIRMBEFOREUPLOAD:bool "
              "DELETEFILEONCOMPLETION:bool NOTES:memo TEXT:memo RESULT:int32 ");
    EXPECT_EQ(Describe(data.cdsLogging), "Group:text255 Name:text255 Text:text255 Result:int16 ");
}

TEST(DataModule, PositionConstantsNameTheirFields)
{
    TdataK4Support data;
    // Each constant equals the position FieldIndex finds, so code may address fields by constant
    // instead of by name.
    EXPECT_EQ(data.cdsHealthCheck.FieldIndex("LoggingLevel"), HealthCheckField::LoggingLevel);
    EXPECT_EQ(data.cdsEvents.FieldIndex("REPORTNAME"), EventField::REPORTNAME);
    EXPECT_EQ(data.cdsEvents.FieldIndex("TEXT"), EventField::TEXT);
    EXPECT_EQ(data.cdsTasks.FieldIndex("RESULT"), TaskField::RESULT);
    EXPECT_EQ(data.cdsTasks.FieldIndex("CONFIRMBEFOREUPLOAD"), TaskField::CONFIRMBEFOREUPLOAD);
    EXPECT_EQ(data.cdsLogging.FieldIndex("Result"), LogField::Result);
}

TEST(DataModule, LongTextsAreCutToTheFieldSize)
{
    TdataK4Support data;
    data.cdsHealthCheck.Insert();
    data.cdsHealthCheck.SetField("TestResultText", std::string(300, 'r'));
    EXPECT_EQ(data.cdsHealthCheck.AsString("TestResultText"), std::string(255, 'r'));
    data.cdsEvents.Insert();
    // PRACTICECODE holds 20 characters, so 25 letters are cut to the first 20.
    data.cdsEvents.SetField("PRACTICECODE", "ABCDEFGHIJKLMNOPQRSTUVWXY");
    EXPECT_EQ(data.cdsEvents.AsString("PRACTICECODE"), "ABCDEFGHIJKLMNOPQRST");
    // 20 characters of two bytes each are 40 bytes, and stay whole.
    std::string umlauts;
    for (int i = 0; i < 25; ++i)
        umlauts += "\xc3\xa4";
    data.cdsEvents.SetField("PRACTICECODE", umlauts);
    EXPECT_EQ(data.cdsEvents.AsString("PRACTICECODE"), umlauts.substr(0, 40));
}

class GroupResults : public ::testing::Test {
protected:
    // Inserts a health-check row that becomes current, and sets its group and its result; the
    // result may be an empty FieldValue.
    void AddCheck(const char* group, FieldValue result)
    {
        data.cdsHealthCheck.Insert();
        data.cdsHealthCheck.SetField(HealthCheckField::TestGroup, group);
        data.cdsHealthCheck.SetField(HealthCheckField::TestResult, std::move(result));
    }
    void Update() { UpdateGroupResults(data.cdsHealthCheck, "TestGroup", "TestResult", index); }
    // std::get throws if the stored value is not an int64_t, so each group read, absent ones
    // included, must yield one.
    int64_t Result(const char* group) { return std::get<int64_t>(index.GetValue(group)); }

    TdataK4Support data;
    TVariantIndex index;
};

TEST_F(GroupResults, EachGroupHoldsItsWorstResult)
{
    // The worst result is the largest, so Mixed with 0, 2 and 1 holds 2.
    AddCheck("Mixed", 0);
    AddCheck("Mixed", 2);
    AddCheck("Mixed", 1);
    AddCheck("Fine", 0);
    AddCheck("Unknown", -1);
    // The unset result makes Empty hold 0.
    AddCheck("Empty", FieldValue{}); // an unset result reads as 0
    Update();
    EXPECT_EQ(Result("Mixed"), 2);
    EXPECT_EQ(Result("Fine"), 0);
    EXPECT_EQ(Result("Unknown"), -1);
    EXPECT_EQ(Result("Empty"), 0);
    // A group with no rows reads -1, the same value as a group whose worst result is -1.
    EXPECT_EQ(Result("Absent"), -1);
    // After the update the current row is 5, the last of the six rows.
    EXPECT_EQ(data.cdsHealthCheck.CurrentRow(), 5);
}

TEST_F(GroupResults, ARecomputationForgetsGroupsThatAreGone)
{
    AddCheck("Old", 2);
    Update();
    // Each update rebuilds the index from the rows, so Old, no longer present, reads -1
    // afterwards.
    data.cdsHealthCheck.EmptyDataSet();
    AddCheck("New", 1);
    Update();
    EXPECT_EQ(Result("Old"), -1);
    EXPECT_EQ(Result("New"), 1);

    data.cdsHealthCheck.EmptyDataSet();
    Update();
    EXPECT_EQ(Result("New"), -1);
    // With no rows left the index holds no entries.
    EXPECT_EQ(index.Count(), 0);
}

} // namespace
} // namespace k4
