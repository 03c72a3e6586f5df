/*
 * Builds the four data sets of the data module, each from a field list whose order matches the
 * position enums in the header, and derives worst-result-per-group indexes from them.
 * UpdateGroupResults walks a data set with First and Next and keeps the largest result per group;
 * GroupResult and ResultOf read such an index back, treating anything that is not an int64_t as
 * rsUnspecified.
 */
#include "model/dmK4Support.h"

#include "framework/QTXCollections.h"

namespace k4 {

namespace {

// Only String fields get a size; the other helpers leave Size at 0, which Store ignores for them.
FieldDef Text(std::string name, int size)
{
    return {std::move(name), FieldType::String, size};
}
FieldDef Memo(std::string name)
{
    return {std::move(name), FieldType::Memo};
}
FieldDef SmallInt(std::string name)
{
    return {std::move(name), FieldType::SmallInt};
}
FieldDef Integer(std::string name)
{
    return {std::move(name), FieldType::Integer};
}
FieldDef DateTime(std::string name)
{
    return {std::move(name), FieldType::DateTime};
}
FieldDef Boolean(std::string name)
{
    return {std::move(name), FieldType::Boolean};
}

std::vector<FieldDef> HealthCheckFields()
{
    return {Text("TestGroup", 255), Text("TestName", 255),   Text("TestResultText", 255),
            SmallInt("TestResult"), Text("Resolution", 255), Integer("LoggingLevel")};
}

std::vector<FieldDef> EventFields()
{
    return {Text("RULEID", 255),    Text("PRACTICECODE", 20),      Text("PROJECT", 255),  Text("REPORTID", 255),
            Text("PROVIDER", 20),   Text("FRIENDLYFILENAME", 255), Text("FILENAME", 255), Text("PREPROCESSOR", 255),
            Text("TARGETKEY", 255), Text("TARGETURL", 255),        Integer("PERMISSION"), Memo("TEXT"),
            Integer("RESULT"),      Text("REPORTNAME", 255)};
}

std::vector<FieldDef> TaskFields()
{
    return {Text("PROVIDER", 20),
            Text("FILEID", 255),
            DateTime("CREATED"),
            DateTime("LASTSUCCESS"),
            DateTime("COMPLETED"),
            Text("FILEPATH", 255),
            Text("FILENAME", 255),
            Text("FRIENDLYFILENAME", 255),
            Integer("STARTBYTE"),
            Integer("BLOCKSIZE"),
            Text("PROJECT", 255),
            Text("REPORTNAME", 255),
            Text("TARGETKEY", 255),
            Text("TARGETURL", 255),
            Text("PRACTICECODE", 20),
            Boolean("CONFIRMBEFOREUPLOAD"),
            Boolean("DELETEFILEONCOMPLETION"),
            Memo("NOTES"),
            Memo("TEXT"),
            Integer("RESULT")};
}

std::vector<FieldDef> LogFields()
{
    return {Text("Group", 255), Text("Name", 255), Text("Text", 255), SmallInt("Result")};
}

int64_t ResultOf(const Variant& value)
{
    const int64_t* number = std::get_if<int64_t>(&value);
    // A missing or non-integer value counts as rsUnspecified, so any real result from 0 up
    // replaces it.
    return number ? *number : int64_t{rsUnspecified};
}

} // namespace

TdataK4Support::TdataK4Support()
    : cdsHealthCheck("cdsHealthCheck", HealthCheckFields()), cdsEvents("cdsEvents", EventFields()),
      cdsTasks("cdsTasks", TaskFields()), cdsLogging("cdsLogging", LogFields())
{
}

void UpdateGroupResults(DataSet& data, std::string_view groupField, std::string_view resultField, TVariantIndex& index)
{
    const int group = data.FieldIndex(groupField);
    const int result = data.FieldIndex(resultField);
    // Clearing first means groups whose rows are gone vanish instead of keeping an old result.
    index.Clear();
    index.SetDefault(int64_t{rsUnspecified});
    data.First();
    while (!data.Eof()) {
        const std::string key = data.AsString(group);
        // A null result reads as 0, that is rsOK.
        const int32_t rowResult = data.AsInteger(result);
        // Example: group A with rows of result 0, 2 and 1 ends at 2; a group whose rows are all -1
        // never gets a key but still reads -1 through the default.
        if (rowResult > ResultOf(index.GetValue(key)))
            index.SetValue(key, int64_t{rowResult});
        data.Next();
    }
}

int GroupResult(TVariantIndex& index, std::string_view group)
{
    const Variant value = index.GetValue(group);
    const int64_t* result = std::get_if<int64_t>(&value);
    return result ? static_cast<int>(*result) : int{rsUnspecified};
}

} // namespace k4
