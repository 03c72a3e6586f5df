#include "app/MonitoringCheck.h"

#include "app/Dashboard.h"
#include "framework/QTXXmlUtils.h"
#include "platform/Exceptions.h"
#include "platform/FileContent.h"
#include "platform/Paths.h"
#include "app/SupportBundleRequest.h"
#include "support/HtmlReport.h"
#include "support/SupportReport.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <tuple>
#include <variant>

namespace k4 {

namespace {

// A page of the dashboard as k4check lists it: each row above OK as
// "<Title>: <name> - <reason>".
struct MonitoredPage {
    const char* Title;
    const char* Label; // of the performance data
    DataSet TdataK4Support::*Rows;
    int Result;
    int Group;
    int Name;
    bool GroupInName; // the line names the row "<group>/<name>"
    int Reason;
};

const MonitoredPage Pages[] = {
    {"Configuration", "checks", &TdataK4Support::cdsHealthCheck, HealthCheckField::TestResult,
     HealthCheckField::TestGroup, HealthCheckField::TestName, false, HealthCheckField::TestResultText},
    {"Events", "events", &TdataK4Support::cdsEvents, EventField::RESULT, EventField::PROJECT, EventField::REPORTNAME,
     true, EventField::TEXT},
    {"Tasks", "tasks", &TdataK4Support::cdsTasks, TaskField::RESULT, TaskField::PROJECT, TaskField::REPORTNAME, true,
     TaskField::TEXT},
    {"Logging", "logs", &TdataK4Support::cdsLogging, LogField::Result, LogField::Group, LogField::Name, false,
     LogField::Text},
};

const char* const StateNames[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};

// A single line longer than this would crowd out the rows after it.
constexpr std::size_t MaxDetailLine = 1000;
// Room kept for the closing "… and N more" line.
constexpr std::size_t ClosingLineRoom = 32;

// A text as one line of plugin output: valid UTF-8 as the report holds it
// (engines and their JSON interfaces refuse other bytes), its lines joined
// with "; ", and '|', which a monitoring system reads as the start of
// performance data, as '/'.
std::string PluginText(std::string_view raw)
{
    const std::string valid = XmlText(raw);
    std::string_view text = valid;
    std::string line;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
        if (end > 0)
            line += (line.empty() ? "" : "; ") + std::string(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    std::replace(line.begin(), line.end(), '|', '/');
    return line;
}

// Cut at a character boundary of the UTF-8 text, marked with an ellipsis.
std::string Shortened(std::string line, std::size_t limit)
{
    if (line.size() <= limit)
        return line;
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
        --cut;
    line.resize(cut);
    return line + "…";
}

// A text field's value where the data set keeps it (null reads as "").
std::string_view StoredText(const DataSet& set, int row, int field)
{
    const auto* text = std::get_if<std::string>(&set.Value(row, field));
    return text ? std::string_view(*text) : std::string_view();
}

// An alert's texts, read from its row when a line is written.
struct AlertTexts {
    std::string_view Page;
    std::string_view Group;
    std::string Name;
    std::string_view Reason; // all of its lines
};

AlertTexts TextsOf(const MonitoringSummary& summary, const MonitoredRow& alert)
{
    const MonitoredPage& page = Pages[alert.Page];
    const DataSet& set = (*summary.Data).*page.Rows;
    const std::string_view group = StoredText(set, alert.Row, page.Group);
    const std::string_view name = StoredText(set, alert.Row, page.Name);
    return {page.Title, group, page.GroupInName ? std::string(group) + "/" + std::string(name) : std::string(name),
            StoredText(set, alert.Row, page.Reason)};
}

// "[Problem] Configuration: K4Client - Not running"
std::string DetailLine(const MonitoringSummary& summary, const MonitoredRow& alert)
{
    const AlertTexts texts = TextsOf(summary, alert);
    return Shortened(std::string(alert.Result >= rsProblem ? "[Problem] " : "[Warning] ") + std::string(texts.Page) +
                         ": " + PluginText(texts.Name) + " - " + PluginText(texts.Reason),
                     MaxDetailLine) +
           "\n";
}

// Each line of the text as plugin output, none longer than a detail line,
// after the prefix.
std::string PluginLines(std::string_view text, std::string_view prefix = "")
{
    std::string lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        if (end > 0)
            lines += std::string(prefix) + Shortened(PluginText(text.substr(0, end)), MaxDetailLine) + "\n";
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

std::string Counted(int count, const std::string& noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string Decimal(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    return std::string(buffer, result.ptr);
}

// "'problems'=3;;0;0;": the value, the warning and critical ranges, the minimum.
std::string CountData(const std::string& label, int value, const Thresholds& thresholds)
{
    auto text = [](const std::optional<ThresholdRange>& range) { return range ? range->Text : ""; };
    return " '" + label + "'=" + std::to_string(value) + ";" + text(thresholds.Warning) + ";" +
           text(thresholds.Critical) + ";0;";
}

// The thresholds given on one page's count; none when none were.
Thresholds PageThresholds(const std::map<std::string, Thresholds>& given, const std::string& label)
{
    const auto found = given.find(label);
    return found == given.end() ? Thresholds{} : found->second;
}

std::string PerformanceData(const MonitoringSummary& summary, const MonitoringOptions& options)
{
    if (!summary.Counted)
        return "";
    std::string data = " |";
    for (std::size_t page = 0; page < summary.Pages.size(); ++page)
        data += " '" + std::string(Pages[page].Label) + "'=" + std::to_string(summary.Pages[page].Rows);
    // Without thresholds any problem is critical and any warning a warning.
    const ThresholdRange anyAtAll{0, 0, false, "0"};
    const bool given = options.HasThresholds();
    data += CountData("problems", summary.Problems, given ? options.OnProblems : Thresholds{{}, anyAtAll});
    data += CountData("warnings", summary.Warnings, given ? options.OnWarnings : Thresholds{anyAtAll, {}});
    // A page's counts carry only the ranges given on them: the totals' decide otherwise.
    for (std::size_t page = 0; page < summary.Pages.size(); ++page) {
        const std::string label = Pages[page].Label;
        data +=
            CountData(label + "_problems", summary.Pages[page].Problems, PageThresholds(options.OnPageProblems, label));
        data +=
            CountData(label + "_warnings", summary.Pages[page].Warnings, PageThresholds(options.OnPageWarnings, label));
    }
    return data + " 'time'=" + Decimal(summary.Seconds) + "s";
}

// A label value of the text exposition format, from valid UTF-8.
std::string LabelValue(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '\\' || c == '"')
            escaped += '\\';
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return escaped;
}

void Family(const OutputSink& sink, const char* name, const char* help)
{
    sink(std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " gauge\n");
}

void Metric(const OutputSink& sink, const char* name, const char* help, const std::string& value)
{
    Family(sink, name, help);
    sink(std::string(name) + " " + value + "\n");
}

// One series per page, labelled with the page's title.
void PageMetric(const OutputSink& sink, const MonitoringSummary& summary, const char* name, const char* help,
                int PageCount::*count)
{
    Family(sink, name, help);
    for (std::size_t page = 0; page < summary.Pages.size(); ++page)
        sink(std::string(name) + "{page=\"" + Pages[page].Title + "\"} " + std::to_string(summary.Pages[page].*count) +
             "\n");
}

// The text a writer makes through the sink, whole.
template <class Write>
std::string Collected(Write write)
{
    std::string text;
    write([&text](std::string_view piece) { text += piece; });
    return text;
}

std::optional<int> WholeNumber(const std::string& text, int least)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < least)
        return std::nullopt;
    return value;
}

// A RANGE on the total count, or PAGE=RANGE on one page's count.
std::string SetRange(MonitoringOptions& options, bool problems, std::optional<ThresholdRange> Thresholds::*level,
                     const char* option, const std::string& value)
{
    Thresholds* target = problems ? &options.OnProblems : &options.OnWarnings;
    std::string range = value;
    if (const std::size_t equals = value.find('='); equals != std::string::npos) {
        const std::string page = value.substr(0, equals);
        const auto known = std::find_if(std::begin(Pages), std::end(Pages),
                                        [&page](const MonitoredPage& candidate) { return page == candidate.Label; });
        if (known == std::end(Pages))
            return std::string(option) + ": no page '" + page + "' (use checks, events, tasks or logs)";
        target = &(problems ? options.OnPageProblems : options.OnPageWarnings)[page];
        range = value.substr(equals + 1);
    }
    ParsedRange parsed = ParseThresholdRange(range);
    target->*level = std::move(parsed.Range);
    return parsed.Error.empty() ? "" : std::string(option) + ": " + parsed.Error;
}

// One line per option: its forms, its value and what it does. A switch has no
// value; Apply returns what was wrong with the value, empty when nothing.
struct OptionSpec {
    char Short;
    const char* Long;
    const char* Value;
    const char* Help;
    std::string (*Apply)(MonitoringOptions& options, const std::string& value);
};

const OptionSpec Options[] = {
    {'f', "checks", "FILE", "checks file (default: K4Support.INI beside it)",
     [](MonitoringOptions& o, const std::string& v) { return o.ChecksFile = v, std::string(); }},
    {'t', "timeout", "SECONDS", "UNKNOWN when not done by then (default: 30)",
     [](MonitoringOptions& o, const std::string& v) {
         const std::optional<int> seconds = WholeNumber(v, 1);
         o.TimeoutSeconds = seconds.value_or(0);
         return seconds ? std::string() : "--timeout needs a whole number of seconds above 0, not '" + v + "'";
     }},
    {'w', "warning", "RANGE", "WARNING when the problems are outside RANGE",
     [](MonitoringOptions& o, const std::string& v) {
         return SetRange(o, true, &Thresholds::Warning, "--warning", v);
     }},
    {'c', "critical", "RANGE", "CRITICAL when the problems are outside RANGE",
     [](MonitoringOptions& o, const std::string& v) {
         return SetRange(o, true, &Thresholds::Critical, "--critical", v);
     }},
    {'W', "warning-warnings", "RANGE", "WARNING when the warnings are outside RANGE",
     [](MonitoringOptions& o, const std::string& v) {
         return SetRange(o, false, &Thresholds::Warning, "--warning-warnings", v);
     }},
    {'C', "critical-warnings", "RANGE", "CRITICAL when the warnings are outside RANGE",
     [](MonitoringOptions& o, const std::string& v) {
         return SetRange(o, false, &Thresholds::Critical, "--critical-warnings", v);
     }},
    {'l', "max-lines", "N", "list at most N rows (default: as fit in 8 KB)",
     [](MonitoringOptions& o, const std::string& v) {
         const std::optional<int> lines = WholeNumber(v, 0);
         o.MaxLines = lines.value_or(-1);
         return lines ? std::string() : "--max-lines needs a whole number of 0 or more, not '" + v + "'";
     }},
    {'F', "format", "FORMAT", "nagios (default), or prometheus (textfile)",
     [](MonitoringOptions& o, const std::string& v) {
         o.Format = v == "prometheus" ? MonitoringFormat::Prometheus : MonitoringFormat::Plugin;
         return v == "prometheus" || v == "nagios" ? std::string()
                                                   : "--format is nagios or prometheus, not '" + v + "'";
     }},
    {'o', "output", "FILE", "write the FORMAT output to FILE, atomically",
     [](MonitoringOptions& o, const std::string& v) { return o.OutputFile = v, std::string(); }},
    {'r', "report", "FILE", "also write the support report (- for stdout)",
     [](MonitoringOptions& o, const std::string& v) { return o.ReportFile = v, std::string(); }},
    {'P', "html", "FILE", "also write the printable report (HTML) to FILE",
     [](MonitoringOptions& o, const std::string& v) { return o.HtmlFile = v, std::string(); }},
    {'b', "bundle", "FOLDER", "also write the support bundle into FOLDER; print its path and SHA-256",
     [](MonitoringOptions& o, const std::string& v) { return o.BundleFolder = v, std::string(); }},
    {'O', "obfuscate", nullptr, "in the bundle, pseudonyms for the practice, computer and user names",
     [](MonitoringOptions& o, const std::string&) { return o.Obfuscate = true, std::string(); }},
    {'V', "version", nullptr, "show the version",
     [](MonitoringOptions& o, const std::string&) { return o.Version = true, std::string(); }},
    {'h', "help", nullptr, "show this text",
     [](MonitoringOptions& o, const std::string&) { return o.Help = true, std::string(); }},
};

// The option an argument names ("-t", "-t5", "--timeout", "--timeout=5"), with
// the value written into it, if any.
const OptionSpec* FindOption(const std::string& arg, std::optional<std::string>& attached)
{
    if (arg.starts_with("--")) {
        const std::size_t equals = arg.find('=');
        if (equals != std::string::npos)
            attached = arg.substr(equals + 1);
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        for (const OptionSpec& spec : Options)
            if (name == spec.Long)
                return &spec;
    } else if (arg.size() >= 2 && arg[0] == '-') {
        if (arg.size() > 2)
            attached = arg.substr(2);
        for (const OptionSpec& spec : Options)
            if (arg[1] == spec.Short)
                return &spec;
    }
    return nullptr;
}

// report.html and the support bundle when asked; the bundle's path and SHA-256
// as lines for the output. The first failure goes to error.
std::string WriteRequestedFiles(const MonitoringOptions& options, Dashboard& dashboard, std::exception_ptr& error)
{
    std::string lines;
    try {
        if (!options.HtmlFile.empty())
            WriteHtmlReport(dashboard.Facts(), dashboard.Data(), options.HtmlFile);
        if (!options.BundleFolder.empty()) {
            SilentBundleProgress silent;
            const BundleResult bundle =
                WriteSupportBundle(MakeBundleRequest(dashboard, options.BundleFolder, options.Obfuscate), silent);
            lines = "Support bundle: " + bundle.Path + "\nSHA-256: " + bundle.Sha256 +
                    "\nRedaction: " + bundle.Redaction + "\n" +
                    (bundle.PseudonymsPath.empty() ? ""
                                                   : "Pseudonyms (keep, do not send): " + bundle.PseudonymsPath + "\n");
        }
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    return lines;
}

// What one run found, before its time is taken.
MonitoringSummary CheckRun(const MonitoringOptions& options, std::vector<CheckStep> steps)
{
    // The window shows no rows then; a monitoring system must not show green.
    if (!platform::FileExists(options.ChecksFile)) {
        std::error_code ec;
        const bool other = std::filesystem::exists(platform::ResolvePath(options.ChecksFile), ec);
        return UnknownSummary((other ? "checks file is not a regular file: " : "checks file not found: ") +
                              options.ChecksFile);
    }
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(platform::ResolvePath(options.ChecksFile), ec);
    if (!ec && size > platform::MaxReadSize)
        return UnknownSummary("checks file too large: " + options.ChecksFile + " (" + std::to_string(size) + " bytes)");
    const auto data = std::make_shared<TdataK4Support>();
    Dashboard dashboard(*data, {options.ChecksFile}, std::move(steps));
    NullCheckRunView view;
    std::exception_ptr error;
    try {
        dashboard.RunChecks(view);
    } catch (...) {
        error = std::current_exception();
    }
    if (!options.ReportFile.empty()) {
        try {
            // "-" is the standard output, written in place before the status.
            const std::string report = options.ReportFile == "-" ? "/dev/stdout" : options.ReportFile;
            WriteSupportReport(dashboard.Facts(), *data, report);
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    const std::string written = WriteRequestedFiles(options, dashboard, error);
    // A bundle made before a later failure is still named; a step that could
    // not finish leaves the verdict open, however its row reads.
    const auto& failures = dashboard.StepFailures();
    MonitoringSummary summary = !failures.empty()
                                    ? UnknownSummary(failures.front().ErrorClass + ": " + failures.front().Message)
                                : error ? FailureSummary(error)
                                        : SummarizeRun(data, options);
    summary.FilesWritten = written;
    return summary;
}

std::string FormatOutput(const MonitoringSummary& summary, const MonitoringOptions& options)
{
    return options.Format == MonitoringFormat::Prometheus ? PrometheusMetrics(summary) : PluginOutput(summary, options);
}

std::int64_t SecondsSince1970()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Writes pieces of some 64 KB through the sink: few writes, and the lines of a
// large practice are never held whole.
class PieceSink {
public:
    explicit PieceSink(const OutputSink& sink) : sink_(sink) {}

    void operator()(std::string_view text)
    {
        pending_ += text;
        if (pending_.size() >= Piece)
            Flush();
    }

    void Flush()
    {
        if (!pending_.empty())
            sink_(pending_);
        pending_.clear();
    }

private:
    static constexpr std::size_t Piece = 64 * 1024;
    const OutputSink& sink_;
    std::string pending_;
};

// What goes to the standard output, whole.
std::string StandardOutput(const MonitoringSummary& summary, const MonitoringOptions& options)
{
    return Collected([&](const OutputSink& sink) { WriteMonitoringOutput(summary, options, sink); });
}

} // namespace

bool MonitoringOptions::HasThresholds() const
{
    return OnProblems.Warning || OnProblems.Critical || OnWarnings.Warning || OnWarnings.Critical ||
           !OnPageProblems.empty() || !OnPageWarnings.empty();
}

MonitoringOptions ParseMonitoringArguments(const std::vector<std::string>& args)
{
    MonitoringOptions options;
    // Read on after the first error, so that its output is in the format asked for.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::optional<std::string> value;
        const OptionSpec* spec = FindOption(arg, value);
        const std::string name = arg.substr(0, arg.starts_with("--") ? arg.find('=') : 2);
        std::string error;
        if (!spec)
            error = "unknown argument '" + arg + "'";
        else if (!spec->Value && value)
            error = name + " takes no value";
        else if (spec->Value && !value && i + 1 < args.size())
            value = args[++i];
        if (error.empty() && spec->Value && (!value || value->empty()))
            error = name + " needs a value";
        else if (error.empty())
            error = spec->Apply(options, value.value_or(""));
        if (options.Error.empty())
            options.Error = error;
    }
    if (options.ChecksFile.empty())
        options.ChecksFile = DefaultChecksFile();
    return options;
}

std::string MonitoringUsage()
{
    std::string synopsis = "Usage: k4check";
    std::size_t lineStart = 0;
    std::string lines;
    for (const OptionSpec& spec : Options) {
        const std::string value = spec.Value ? std::string(" ") + spec.Value : "";
        const std::string item = " [-" + std::string(1, spec.Short) + value + "]";
        if (synopsis.size() + item.size() - lineStart > 79) {
            lineStart = synopsis.size() + 1;
            synopsis += "\n             ";
        }
        synopsis += item;
        std::string forms = "  -" + std::string(1, spec.Short) + ", --" + spec.Long + value;
        forms.resize(std::max<std::size_t>(forms.size() + 1, 32), ' ');
        lines += forms + spec.Help + "\n";
    }
    return synopsis +
           "\n"
           "Runs the checks of the K4 support dashboard without a window and reports the\n"
           "result as a monitoring plugin: exit 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.\n"
           "Without thresholds any problem is CRITICAL and any warning WARNING; with\n"
           "thresholds only they decide. RANGE: N (outside 0..N), N: (below N), ~:N\n"
           "(above N), N:M (outside N..M), @N:M (inside N..M, ends included).\n"
           "PAGE=RANGE puts the threshold on one page's count instead of the total\n"
           "(PAGE: checks, events, tasks or logs), e.g. -c tasks=0.\n\n" +
           lines;
}

MonitoringSummary SummarizeRun(std::shared_ptr<const TdataK4Support> data, const MonitoringOptions& options)
{
    MonitoringSummary summary;
    summary.Counted = true;
    summary.Pages.resize(std::size(Pages));
    int rows = 0;
    // Most severe first, each page in its order: problems, then warnings,
    // gathered apart, so that many thousand rows need no sort.
    std::vector<MonitoredRow> warnings;
    for (int pageIndex = 0; pageIndex < static_cast<int>(std::size(Pages)); ++pageIndex) {
        const MonitoredPage& page = Pages[pageIndex];
        const DataSet& set = (*data).*page.Rows;
        PageCount& count = summary.Pages[static_cast<std::size_t>(pageIndex)];
        count.Rows = set.RecordCount();
        rows += count.Rows;
        for (int row = 0; row < set.RecordCount(); ++row) {
            const int32_t result = set.Integer(row, page.Result);
            if (result <= rsOK)
                continue;
            const bool problem = result >= rsProblem;
            (problem ? summary.Problems : summary.Warnings) += 1;
            (problem ? count.Problems : count.Warnings) += 1;
            (problem ? summary.Alerts : warnings).push_back({problem ? rsProblem : rsWarning, pageIndex, row});
        }
    }
    summary.Alerts.insert(summary.Alerts.end(), warnings.begin(), warnings.end());
    summary.Data = std::move(data);
    // Green for an installation where nothing was found would hide it.
    if (rows == 0) {
        summary.Unknown = "nothing was checked: no requirements, rules, tasks or log files were found";
        return summary;
    }
    if (options.HasThresholds()) {
        summary.State =
            std::max(options.OnProblems.State(summary.Problems), options.OnWarnings.State(summary.Warnings));
        for (std::size_t page = 0; page < summary.Pages.size(); ++page) {
            const std::string label = Pages[page].Label;
            summary.State = std::max(
                {summary.State, PageThresholds(options.OnPageProblems, label).State(summary.Pages[page].Problems),
                 PageThresholds(options.OnPageWarnings, label).State(summary.Pages[page].Warnings)});
        }
    } else
        summary.State = summary.Problems > 0 ? 2 : summary.Warnings > 0 ? 1 : 0;
    return summary;
}

MonitoringSummary UnknownSummary(const std::string& text)
{
    MonitoringSummary summary;
    summary.Unknown = text;
    return summary;
}

MonitoringSummary FailureSummary(const std::exception_ptr& error)
{
    std::string what = "Exception: unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = ExceptionClassName(e) + ": " + e.what();
    } catch (...) {
    }
    return UnknownSummary(what);
}

void WritePluginOutput(const MonitoringSummary& summary, const MonitoringOptions& options, const OutputSink& sink)
{
    const std::string verdict = summary.State == ExitUnknown ? PluginText(summary.Unknown)
                                                             : Counted(summary.Problems, "problem") + ", " +
                                                                   Counted(summary.Warnings, "warning");
    const std::string status = "K4 " + std::string(StateNames[summary.State]) + " - " +
                               Shortened(verdict, MaxDetailLine) + PerformanceData(summary, options) + "\n";
    const std::string files = PluginLines(summary.FilesWritten);
    sink(status);
    std::size_t written = status.size() + files.size();
    const std::size_t lineLimit = options.MaxLines < 0 ? summary.Alerts.size() : std::size_t(options.MaxLines);
    std::size_t shown = 0;
    for (; shown < summary.Alerts.size() && shown < lineLimit; ++shown) {
        const std::string line = DetailLine(summary, summary.Alerts[shown]);
        const bool last = shown + 1 == summary.Alerts.size();
        if (written + line.size() + (last ? 0 : ClosingLineRoom) > MaxPluginOutput)
            break;
        sink(line);
        written += line.size();
    }
    if (shown < summary.Alerts.size())
        sink("… and " + std::to_string(summary.Alerts.size() - shown) + " more\n");
    sink(files);
}

std::string PluginOutput(const MonitoringSummary& summary, const MonitoringOptions& options)
{
    return Collected([&](const OutputSink& sink) { WritePluginOutput(summary, options, sink); });
}

void WritePrometheusMetrics(const MonitoringSummary& summary, const OutputSink& sink)
{
    // A reader of the file sees why, as the plugin output would say it.
    if (summary.State == ExitUnknown)
        sink("# K4 UNKNOWN - " + Shortened(PluginText(summary.Unknown), MaxDetailLine) + "\n");
    Metric(sink, "k4_check_status",
           "State of the last K4 check run, as k4check's exit code: 0 OK, 1 WARNING, "
           "2 CRITICAL, 3 UNKNOWN.",
           std::to_string(summary.State));
    if (summary.Counted) {
        Metric(sink, "k4_check_problems", "Rows of the last K4 check run whose result is a problem.",
               std::to_string(summary.Problems));
        Metric(sink, "k4_check_warnings", "Rows of the last K4 check run whose result is a warning.",
               std::to_string(summary.Warnings));
    }
    Metric(sink, "k4_check_duration_seconds", "How long the last K4 check run took.", Decimal(summary.Seconds));
    Metric(sink, "k4_check_last_run_timestamp_seconds", "When the last K4 check run ended, in seconds since 1970.",
           std::to_string(summary.FinishedAt));
    Family(sink, "k4_build_info", "The version of k4check that made these metrics.");
    sink("k4_build_info{version=\"" + LabelValue(K4_PRODUCT_VERSION) + "\"} 1\n");
    if (!summary.Counted) {
        sink(PluginLines(summary.FilesWritten, "# "));
        return;
    }
    PageMetric(sink, summary, "k4_page_rows", "Rows of each page of the last K4 check run.", &PageCount::Rows);
    PageMetric(sink, summary, "k4_page_problems", "Rows of each page of the last K4 check run that are problems.",
               &PageCount::Problems);
    PageMetric(sink, summary, "k4_page_warnings", "Rows of each page of the last K4 check run that are warnings.",
               &PageCount::Warnings);
    // Two rows of one name (a requirement listed twice, or names alike once
    // made valid UTF-8) are one series: the worse counts.
    std::map<std::tuple<std::string_view, std::string, std::string>, int> series;
    for (const MonitoredRow& alert : summary.Alerts) {
        const AlertTexts texts = TextsOf(summary, alert);
        int& result = series[{texts.Page, XmlText(texts.Group), XmlText(texts.Name)}];
        result = std::max(result, alert.Result);
    }
    sink("# HELP k4_row_result Result of each row of the last K4 check run above OK: 1 warning, 2 problem.\n"
         "# TYPE k4_row_result gauge\n");
    for (const auto& [labels, result] : series) {
        const auto& [page, group, name] = labels;
        sink("k4_row_result{page=\"" + LabelValue(page) + "\",group=\"" + LabelValue(group) + "\",name=\"" +
             LabelValue(name) + "\"} " + std::to_string(result) + "\n");
    }
    sink(PluginLines(summary.FilesWritten, "# "));
}

std::string PrometheusMetrics(const MonitoringSummary& summary)
{
    return Collected([&](const OutputSink& sink) { WritePrometheusMetrics(summary, sink); });
}

MonitoringSummary RunMonitoringChecks(const MonitoringOptions& options, std::vector<CheckStep> steps)
{
    const auto started = std::chrono::steady_clock::now();
    MonitoringSummary summary = CheckRun(options, std::move(steps));
    auto takeTime = [&] {
        summary.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        summary.FinishedAt = SecondsSince1970();
    };
    takeTime();
    if (!options.OutputFile.empty()) {
        try {
            platform::WriteFileAtomically(options.OutputFile, FormatOutput(summary, options));
        } catch (...) {
            std::string written = std::move(summary.FilesWritten);
            summary = FailureSummary(std::current_exception());
            summary.FilesWritten = std::move(written);
            takeTime();
        }
    }
    return summary;
}

int WriteMonitoringOutput(const MonitoringSummary& summary, const MonitoringOptions& options, const OutputSink& sink)
{
    PieceSink pieces(sink);
    const OutputSink write = [&pieces](std::string_view text) { pieces(text); };
    if (options.Format == MonitoringFormat::Prometheus && options.OutputFile.empty())
        WritePrometheusMetrics(summary, write);
    else
        WritePluginOutput(summary, options, write);
    pieces.Flush();
    return summary.State;
}

std::string ArgumentErrorOutput(const MonitoringOptions& options)
{
    MonitoringSummary summary = UnknownSummary(options.Error);
    summary.FinishedAt = SecondsSince1970();
    std::string output = StandardOutput(summary, options);
    // The usage is for a person; an exposition is read by a collector.
    if (options.Format == MonitoringFormat::Plugin || !options.OutputFile.empty())
        output += MonitoringUsage();
    return output;
}

std::string TimedOutOutput(const MonitoringOptions& options)
{
    MonitoringSummary summary =
        UnknownSummary("check run timed out after " + std::to_string(options.TimeoutSeconds) + " s");
    summary.Seconds = options.TimeoutSeconds;
    summary.FinishedAt = SecondsSince1970() + options.TimeoutSeconds;
    return StandardOutput(summary, options);
}

MonitoringResult RunMonitoringCheck(const MonitoringOptions& options)
{
    return RunMonitoringCheck(options, Dashboard::StandardSteps());
}

MonitoringResult RunMonitoringCheck(const MonitoringOptions& options, std::vector<CheckStep> steps)
{
    const MonitoringSummary summary = RunMonitoringChecks(options, std::move(steps));
    return {summary.State, StandardOutput(summary, options)};
}

} // namespace k4
