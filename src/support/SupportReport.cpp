#include "support/SupportReport.h"

#include "framework/QTXXmlUtils.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/Environment.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Paths.h"

#include <filesystem>

namespace k4 {

namespace {

const char StartingText[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><ovSupportDashboardReport />";

std::string TempFolder()
{
    std::string temp = platform::GetEnv("Temp");
    if (temp.empty())
        temp = std::filesystem::temp_directory_path().string();
    return temp;
}

void AppendSystem(pugi::xml_node root, const SystemFacts& facts)
{
    pugi::xml_node system = root.append_child("system");
    WriteChildText(system, "reportCreated", DateTimeToStr(platform::Now()));
    WriteChildText(system, "practiceCode", facts.FPracticeCode);
    WriteChildText(system, "clinSystem", facts.FClinicalSystem);
    WriteChildText(system, "userName", facts.FUserName);
    WriteChildText(system, "computerName", facts.FComputerName);
    WriteChildText(system, "operatingSystem", facts.FOperatingSystem);
}

// One element per row in the data set's order, one child per field in field
// order. Reads rows by position and moves the current row once, to the last
// row where a walk would leave it, so that bound views hear one change.
void AppendDataSetList(pugi::xml_node root, DataSet& data, const std::string& rowName)
{
    pugi::xml_node list = root.append_child((rowName + "List").c_str());
    const auto& fields = data.Fields();
    for (int row = 0; row < data.RecordCount(); ++row) {
        pugi::xml_node element = list.append_child(rowName.c_str());
        for (std::size_t field = 0; field < fields.size(); ++field)
            WriteChildText(element, fields[field].Name, data.Text(row, static_cast<int>(field)));
    }
    if (data.RecordCount() > 0)
        data.SetCurrentRow(data.RecordCount() - 1);
}

} // namespace

std::string CollectionFolder()
{
    const std::string folder = FormatPath("%s\\K4", {TempFolder()});
    if (!platform::DirectoryExists(folder) && !platform::CreateDir(folder))
        throw EInOutError("Unable to create directory " + folder);
    return folder;
}

void WriteSupportReport(const SystemFacts& facts, TdataK4Support& data, const std::string& path)
{
    pugi::xml_document doc;
    UseXPath(doc);
    // Parsed with its declaration, so that the file states its encoding.
    doc.load_string(StartingText, pugi::parse_default | pugi::parse_declaration);
    pugi::xml_node root = doc.document_element();
    AppendSystem(root, facts);
    AppendDataSetList(root, data.cdsHealthCheck, "check");
    AppendDataSetList(root, data.cdsEvents, "event");
    AppendDataSetList(root, data.cdsTasks, "task");
    AppendDataSetList(root, data.cdsLogging, "log");
    SaveXml(doc, path);
}

std::string WriteSupportReport(const SystemFacts& facts, TdataK4Support& data)
{
    const std::string path = FormatPath("%s\\report.xml", {CollectionFolder()});
    WriteSupportReport(facts, data, path);
    return path;
}

void ShowSupportReport(const SystemFacts& facts, TdataK4Support& data)
{
    platform::Desktop().Open(WriteSupportReport(facts, data));
}

} // namespace k4
