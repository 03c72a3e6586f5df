#include "support/HtmlReport.h"

#include "framework/QTXXmlUtils.h"
#include "platform/Clock.h"
#include "platform/Convert.h"
#include "platform/DateTime.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace k4 {

namespace {

// A page of the dashboard as the report shows it.
struct ReportPage {
    const char* Title;
    DataSet TdataK4Support::*Rows;
    int Result;
    int Name;
    int SubName; // joined to the name with "/"; -1 for none
    int Detail;
    int Resolution; // -1 for none
};

const ReportPage Pages[] = {
    {"Configuration", &TdataK4Support::cdsHealthCheck, HealthCheckField::TestResult, HealthCheckField::TestName, -1,
     HealthCheckField::TestResultText, HealthCheckField::Resolution},
    {"Events", &TdataK4Support::cdsEvents, EventField::RESULT, EventField::PROJECT, EventField::REPORTNAME,
     EventField::TEXT, -1},
    {"Tasks", &TdataK4Support::cdsTasks, TaskField::RESULT, TaskField::PROJECT, TaskField::REPORTNAME, TaskField::TEXT,
     -1},
    {"Logging", &TdataK4Support::cdsLogging, LogField::Result, LogField::Name, -1, LogField::Text, -1},
};

// Traffic-light colours of the dashboard's result pictures; the printed page
// keeps them (print-color-adjust). A cell breaks a long value anywhere, so the
// page never grows wider than the window (word-break: break-word for engines
// older than overflow-wrap: anywhere).
const char Style[] = R"(@page { size: A4; margin: 12mm; }
@page wide { size: A4 landscape; margin: 10mm; }
section.wide { page: wide; }
* { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
body { font-family: "DejaVu Sans", Arial, sans-serif; font-size: 10pt; color: #222; margin: 0 auto; max-width: 190mm; }
@media screen { body { padding: 8mm; } }
h1 { font-size: 16pt; margin: 0 0 4mm; }
h2 { font-size: 12pt; margin: 6mm 0 2mm; break-after: avoid; }
table { border-collapse: collapse; width: 100%; }
th, td { border: 1px solid #bbb; padding: 1mm 1.5mm; text-align: left; vertical-align: top; white-space: pre-wrap; overflow-wrap: anywhere; word-break: break-word; }
th { background: #eee; }
thead { display: table-header-group; }
tr { break-inside: avoid; }
table.facts { width: auto; }
table.facts th { width: 40mm; }
table.findings td:nth-child(-n+2) { white-space: nowrap; }
table.findings th:nth-child(5) { width: 28%; }
table.data { table-layout: fixed; font-size: 6.5pt; }
.counts { display: flex; gap: 4mm; }
.count { flex: 1; border-radius: 2mm; padding: 2mm 3mm; font-size: 11pt; }
.count .number { font-size: 18pt; font-weight: bold; display: block; }
.count.problem { background: #c62828; color: #fff; }
.count.warning { background: #f9a825; color: #222; }
.count.ok { background: #2e7d32; color: #fff; }
td.problem { background: #f8d0cc; }
td.warning { background: #fdedb8; }
td.ok { background: #cfe8d0; }
)";

// Result name and CSS class of a result value.
std::pair<const char*, const char*> ResultLook(int32_t result)
{
    if (result >= rsProblem)
        return {"Problem", "problem"};
    if (result == rsWarning)
        return {"Warning", "warning"};
    if (result == rsOK)
        return {"OK", "ok"};
    return {"", "none"};
}

// What an HTML parser reports as an error although XML allows it: DEL, the C1
// controls (Windows-1252 leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D undefined, and
// they keep their codes) and the noncharacters.
bool IsHtmlChar(char32_t code)
{
    return code != 0x7F && !(code >= 0x80 && code <= 0x9F) && !(code >= 0xFDD0 && code <= 0xFDEF) &&
           (code & 0xFFFE) != 0xFFFE;
}

// Valid UTF-8 with each of those as U+FFFD, as the C0 controls already are.
void AppendHtmlText(std::string& out, std::string_view utf8)
{
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x7F; })) {
        out.append(utf8);
        return;
    }
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::string_view sequence = utf8.substr(pos, platform::Utf8SequenceLength(utf8, pos));
        if (IsHtmlChar(platform::DecodeUtf8(sequence)))
            out.append(sequence);
        else
            platform::AppendUtf8(out, 0xFFFD);
        pos += sequence.size();
    }
}

// Gathers the page in pieces of some size for the sink.
class HtmlOut {
public:
    explicit HtmlOut(const platform::ContentSink& sink) : sink_(sink) {}
    HtmlOut& operator<<(std::string_view markup)
    {
        buffer_.append(markup);
        if (buffer_.size() >= 1 << 16)
            Flush();
        return *this;
    }
    // Text from the installation: escaped, made valid UTF-8.
    HtmlOut& Text(std::string_view text)
    {
        std::string escaped;
        AppendCharacterData(escaped, text);
        AppendHtmlText(buffer_, escaped);
        return *this;
    }
    void Flush()
    {
        sink_(buffer_);
        buffer_.clear();
    }

private:
    const platform::ContentSink& sink_;
    std::string buffer_;
};

void WriteHeader(HtmlOut& out, const SystemFacts& facts)
{
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>K4 support report ";
    out.Text(facts.FPracticeCode) << "</title>\n<style>\n" << Style << "</style>\n</head>\n<body>\n";
    out << "<h1>K4 support report</h1>\n<table class=\"facts\">\n";
    const std::array<std::pair<const char*, std::string>, 6> rows = {{
        {"Practice", facts.FPracticeCode},
        {"Clinical system", facts.FClinicalSystem},
        {"Computer", facts.FComputerName},
        {"User", facts.FUserName},
        {"Operating system", facts.FOperatingSystem},
        {"Created", DateTimeToStr(platform::Now())},
    }};
    for (const auto& [label, value] : rows) {
        out << "<tr><th>" << label << "</th><td>";
        out.Text(value) << "</td></tr>\n";
    }
    out << "</table>\n";
}

void WriteCounts(HtmlOut& out, const TdataK4Support& data)
{
    const ResultCounts counts = CountResults(data);
    out << "<h2>Results</h2>\n<div class=\"counts\">\n";
    const std::array<std::tuple<int, int, const char*>, 3> boxes = {
        {{rsProblem, counts.Problems, "Problems"}, {rsWarning, counts.Warnings, "Warnings"}, {rsOK, counts.OK, "OK"}}};
    for (const auto& [result, count, label] : boxes) {
        out << "<div class=\"count " << ResultLook(result).second << "\"><span class=\"number\">"
            << std::to_string(count) << "</span>" << label << "</div>\n";
    }
    out << "</div>\n";
}

struct Finding {
    int32_t Result;
    const ReportPage* Page;
    int Row;
};

void WriteFindings(HtmlOut& out, const TdataK4Support& data)
{
    std::vector<Finding> findings;
    for (const ReportPage& page : Pages) {
        const DataSet& rows = data.*page.Rows;
        for (int row = 0; row < rows.RecordCount(); ++row) {
            if (const int32_t result = rows.Integer(row, page.Result); result > rsOK)
                findings.push_back({result, &page, row});
        }
    }
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.Result > b.Result; });
    out << "<h2>Problems and warnings</h2>\n";
    if (findings.empty()) {
        out << "<p>None.</p>\n";
        return;
    }
    out << "<table class=\"findings\">\n<thead><tr><th>Result</th><th>Page</th><th>Name</th><th>Finding</th>"
           "<th>Resolution</th></tr></thead>\n<tbody>\n";
    for (const Finding& finding : findings) {
        const ReportPage& page = *finding.Page;
        const DataSet& rows = data.*page.Rows;
        std::string name = rows.Text(finding.Row, page.Name);
        if (page.SubName >= 0)
            name += "/" + rows.Text(finding.Row, page.SubName);
        const auto [label, look] = ResultLook(finding.Result);
        out << "<tr><td class=\"" << look << "\">" << label << "</td><td>" << page.Title << "</td><td>";
        out.Text(name) << "</td><td>";
        out.Text(rows.Text(finding.Row, page.Detail)) << "</td><td>";
        out.Text(page.Resolution >= 0 ? rows.Text(finding.Row, page.Resolution) : "") << "</td></tr>\n";
    }
    out << "</tbody>\n</table>\n";
}

// Every field of every row in the data set's order, as report.xml holds them.
void WritePageTable(HtmlOut& out, const ReportPage& page, const DataSet& rows, const FormatSettings& formats)
{
    // Pages of many fields print across the sheet.
    out << (rows.Fields().size() > 8 ? "<section class=\"wide\">" : "<section>");
    out << "\n<h2>" << page.Title << "</h2>\n";
    if (rows.RecordCount() == 0) {
        out << "<p>No rows.</p>\n</section>\n";
        return;
    }
    out << "<table class=\"data\">\n<thead><tr>";
    for (const auto& field : rows.Fields())
        out << "<th>" << field.Name << "</th>";
    out << "</tr></thead>\n<tbody>\n";
    const int fields = static_cast<int>(rows.Fields().size());
    for (int row = 0; row < rows.RecordCount(); ++row) {
        out << "<tr>";
        for (int field = 0; field < fields; ++field) {
            const std::string text = DataSet::ValueText(rows.Value(row, field), formats);
            if (field == page.Result) {
                const auto [label, look] = ResultLook(rows.Integer(row, field));
                out << "<td class=\"" << look << "\">" << (*label ? label : "") << "</td>";
                continue;
            }
            out << "<td>";
            out.Text(text) << "</td>";
        }
        out << "</tr>\n";
    }
    out << "</tbody>\n</table>\n</section>\n";
}

} // namespace

ResultCounts CountResults(const TdataK4Support& data)
{
    ResultCounts counts;
    for (const ReportPage& page : Pages) {
        const DataSet& rows = data.*page.Rows;
        for (int row = 0; row < rows.RecordCount(); ++row) {
            const int32_t result = rows.Integer(row, page.Result);
            if (result >= rsOK)
                ++(result >= rsProblem ? counts.Problems : result == rsWarning ? counts.Warnings : counts.OK);
        }
    }
    return counts;
}

void WriteHtmlReport(const SystemFacts& facts, const TdataK4Support& data, const platform::ContentSink& sink)
{
    HtmlOut out(sink);
    WriteHeader(out, facts);
    WriteCounts(out, data);
    WriteFindings(out, data);
    const FormatSettings formats = UserFormatSettings();
    for (const ReportPage& page : Pages)
        WritePageTable(out, page, data.*page.Rows, formats);
    out << "</body>\n</html>\n";
    out.Flush();
}

void WriteHtmlReport(const SystemFacts& facts, const TdataK4Support& data, const std::string& path)
{
    platform::WritePrivateFileAtomically(
        path, [&](const platform::ContentSink& sink) { WriteHtmlReport(facts, data, sink); });
}

} // namespace k4
