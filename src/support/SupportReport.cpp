#include "support/SupportReport.h"

#include "support/HtmlReport.h"

#include "framework/QTXXmlUtils.h"
#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/Exceptions.h"
#include "platform/FileContent.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/PrivateOutput.h"

#include <filesystem>

namespace k4 {

namespace {

const char Declaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
const char RootName[] = "ovSupportDashboardReport";
const char Indent[] = "  ";

// Gathers the output in pieces of some size for the file's sink.
class ReportWriter : public pugi::xml_writer {
public:
    explicit ReportWriter(const platform::ContentSink& sink) : sink_(sink) { buffer_.reserve(PieceSize); }
    ~ReportWriter() override = default;
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    void write(const void* data, size_t size) override
    {
        buffer_.append(static_cast<const char*>(data), size);
        if (buffer_.size() >= PieceSize)
            Flush();
    }
    void Write(std::string_view text) { write(text.data(), text.size()); }
    void Flush()
    {
        sink_(buffer_);
        buffer_.clear();
    }

private:
    static constexpr std::size_t PieceSize = 1 << 16;
    const platform::ContentSink& sink_;
    std::string buffer_;
};

std::string TempFolder()
{
    std::string temp = platform::GetEnv("Temp");
    if (!temp.empty())
        return temp;
    // Windows names it with a separator at the end: the folder is its parent.
    std::filesystem::path system = std::filesystem::temp_directory_path();
    if (!system.has_filename() && system.has_relative_path())
        system = system.parent_path();
    return system.string();
}

void WriteSystem(ReportWriter& out, const SystemFacts& facts)
{
    pugi::xml_document doc;
    pugi::xml_node system = doc.append_child("system");
    WriteChildText(system, "reportCreated", DateTimeToStr(platform::Now()));
    WriteChildText(system, "practiceCode", facts.FPracticeCode);
    WriteChildText(system, "clinSystem", facts.FClinicalSystem);
    WriteChildText(system, "userName", facts.FUserName);
    WriteChildText(system, "computerName", facts.FComputerName);
    WriteChildText(system, "operatingSystem", facts.FOperatingSystem);
    system.print(out, Indent, pugi::format_default, pugi::encoding_utf8, 1); // below the root
}

// "    <check>" and a line per field: "      <TestName>K4Client</TestName>", or
// "      <Resolution />" when empty; as the system element is laid out.
void WriteRow(ReportWriter& out, const DataSet& data, int row, const std::string& rowName,
              const FormatSettings& formats)
{
    const std::string rowIndent = std::string(Indent) + Indent;
    const std::string fieldIndent = rowIndent + Indent;
    std::string text = rowIndent + "<" + rowName + ">\n";
    const auto& fields = data.Fields();
    for (std::size_t field = 0; field < fields.size(); ++field) {
        const std::string& name = fields[field].Name;
        const std::string value = DataSet::ValueText(data.Value(row, static_cast<int>(field)), formats);
        text.append(fieldIndent).append("<").append(name);
        if (value.empty()) {
            text.append(" />\n");
            continue;
        }
        text.append(">");
        AppendCharacterData(text, value);
        text.append("</").append(name).append(">\n");
    }
    text.append(rowIndent).append("</").append(rowName).append(">\n");
    out.Write(text);
}

// One element per row in the data set's order, one child per field in field
// order, each row written as it is made, so that a large data set is never
// held twice. Reads rows by position, so that the current row stays where
// the user put it.
void WriteDataSetList(ReportWriter& out, DataSet& data, const std::string& rowName)
{
    const std::string listName = rowName + "List";
    if (data.RecordCount() == 0) {
        out.Write(std::string(Indent) + "<" + listName + " />\n");
        return;
    }
    out.Write(std::string(Indent) + "<" + listName + ">\n");
    const FormatSettings formats = UserFormatSettings();
    for (int row = 0; row < data.RecordCount(); ++row)
        WriteRow(out, data, row, rowName, formats);
    out.Write(std::string(Indent) + "</" + listName + ">\n");
}

} // namespace

std::string CollectionFolder()
{
    std::string folder = FormatPath("%s\\K4", {TempFolder()});
    platform::EnsurePrivateFolder(folder);
    return folder;
}

void WriteSupportReport(const SystemFacts& facts, TdataK4Support& data, const platform::ContentSink& sink)
{
    ReportWriter out(sink);
    out.Write(Declaration + ("<" + std::string(RootName) + ">\n"));
    WriteSystem(out, facts);
    WriteDataSetList(out, data.cdsHealthCheck, "check");
    WriteDataSetList(out, data.cdsEvents, "event");
    WriteDataSetList(out, data.cdsTasks, "task");
    WriteDataSetList(out, data.cdsLogging, "log");
    out.Write("</" + std::string(RootName) + ">\n");
    out.Flush();
}

void WriteSupportReport(const SystemFacts& facts, TdataK4Support& data, const std::string& path)
{
    // Written as it is made: the report of a large practice is tens of MB.
    platform::WritePrivateFileAtomically(
        path, [&](const platform::ContentSink& sink) { WriteSupportReport(facts, data, sink); });
}

std::string WriteSupportReport(const SystemFacts& facts, TdataK4Support& data)
{
    const std::string folder = CollectionFolder();
    platform::ReplacePrivateFile(folder, "report.xml",
                                 [&](const platform::ContentSink& sink) { WriteSupportReport(facts, data, sink); });
    return FormatPath("%s\\report.xml", {folder});
}

std::string WriteSupportReportFiles(const SystemFacts& facts, TdataK4Support& data)
{
    WriteSupportReport(facts, data);
    const std::string folder = CollectionFolder();
    platform::ReplacePrivateFile(folder, "report.html",
                                 [&](const platform::ContentSink& sink) { WriteHtmlReport(facts, data, sink); });
    return FormatPath("%s\\report.html", {folder});
}

} // namespace k4
