#include "events/ReportEventConfiguration.h"

#include "framework/QTXExceptions.h"
#include "framework/QTXLogging.h"
#include "framework/QTXXmlUtils.h"
#include "platform/Clock.h"
#include "platform/Environment.h"

#include <cerrno>
#include <chrono>
#include <string>

namespace k4 {

namespace {

const char* const RulesItem = "reportEvents.xml";
const char* const LockItem = "reportEvents.lck";
const char* const EmptyDocument = "<?xml version=\"1.0\" encoding=\"utf-8\"?><ReportEvents />";

// A rules document is a root and its rules; nesting beyond this is no rules
// document, and indenting it on save would make it grow with the square of
// its depth.
constexpr int MaxRulesDepth = 64;

constexpr std::chrono::milliseconds LockWait{500};
// The wait after which a lock still held is taken to be stale: about 5.5 s.
constexpr int LockWaits = 11;

} // namespace

TReportEventConfigurationBase::TReportEventConfigurationBase()
{
    UseXPath(document_);
}

std::unique_ptr<IQTMLib> TReportEventConfigurationBase::OpenStore()
{
    std::unique_ptr<IQTMLib> store = CoQTMLib::Create();
    store->Initialise(0);
    return store;
}

std::unique_ptr<TReportRule> TReportEventConfigurationBase::ReadRule(pugi::xml_node element)
{
    auto rule = std::make_unique<TReportRule>();
    rule->ruleId = AddBraces(ReadAttribute(element, "ruleId"));
    rule->practiceCode = ReadAttribute(element, "practiceCode");
    rule->project = ReadAttribute(element, "project");
    rule->reportName = ReadAttribute(element, "reportName");
    rule->reportId = AddBraces(ReadAttribute(element, "reportId"));
    rule->provider = ReadAttribute(element, "provider");
    rule->friendlyFileName = ReadAttribute(element, "friendlyFileName");
    rule->fileName = ReadAttribute(element, "fileName");
    rule->preprocessor = ReadAttribute(element, "preprocessor");
    rule->targetKey = ReadAttribute(element, "targetKey");
    rule->targetURL = ReadAttribute(element, "targetURL");
    // The field is 8 bits wide: 258 is kept as 2.
    rule->permission = static_cast<uint8_t>(ReadIntAttribute(element, "permission"));
    return rule;
}

// Written back whole by a Delete, so what other components keep in it stays;
// parsed in place, so that a large document is not copied again. A document
// that cannot be read is said so, never taken for one without rules.
void TReportEventConfigurationBase::LoadDocument(std::string text)
{
    document_.reset();
    text_ = std::move(text);
    try {
        ParseXmlInPlace(document_, text_, pugi::parse_full, MaxRulesDepth);
    } catch (const EXmlParseError& e) {
        const std::string message = "The report event rules cannot be read: " + e.Message();
        Log(message, LogLevel::Error);
        throw EXmlParseError(message);
    }
}

template <class Body>
void TReportEventConfigurationBase::Locked(Body body)
{
    Lock();
    try {
        body();
    } catch (...) {
        Unlock();
        throw;
    }
    Unlock();
}

void TReportEventConfigurationBase::GetRules(TReportRuleList& list, std::string_view filter)
{
    Locked([&] {
        Load();
        const std::string query = "//rule" + std::string(filter);
        for (const pugi::xpath_node& node : SelectNodes(document_, query.c_str()))
            list.Add(ReadRule(node.node()));
    });
}

// Each look at the lock, and the write that takes it, happen under the store's
// guard of the item, so that two processes never both find it free and both
// take it. The guard is let go between the waits.
void TReportEventConfiguration::Lock()
{
    readOnly_.clear();
    try {
        std::unique_ptr<IQTMLib> store = OpenStore();
        for (int waits = 0;; ++waits) {
            std::string holder;
            {
                const auto guard = store->GuardItem(LockItem);
                holder = store->ReadText(LockItem);
                if (waits == 0)
                    LogFmt("Lock file content \"%s\"", {holder}, LogLevel::Debug);
                if (holder.empty() || waits >= LockWaits) {
                    if (!holder.empty())
                        Log("Deleting lock file", LogLevel::Warning);
                    store->WriteText(LockItem, platform::GetEnv("ComputerName"));
                    return;
                }
            }
            LogFmt("%s locked by %s", {LockItem, holder}, LogLevel::Debug);
            platform::Clock().Sleep(LockWait);
        }
    } catch (const std::exception& e) {
        LogFmt("[%s] %s", {ExceptionClassName(e), e.what()}, LogLevel::Debug);
        if (const auto* refused = dynamic_cast<const EInOutError*>(&e); refused && refused->AccessDenied())
            readOnly_ = refused->Message();
    }
}

void TReportEventConfiguration::Unlock()
{
    // Nothing was taken, and the write would be refused as the lock's was.
    if (!readOnly_.empty())
        return;
    OpenStore()->WriteText(LockItem, "");
}

void TReportEventConfiguration::Load()
{
    std::string text = OpenStore()->ReadText(RulesItem);
    LoadDocument(text.empty() ? std::string(EmptyDocument) : std::move(text));
}

void TReportEventConfiguration::Save()
{
    OpenStore()->WriteText(RulesItem, DocumentXml(Document()));
}

void TReportEventConfiguration::GetAllRules(TReportRuleList& list)
{
    GetRules(list, "");
}

std::string ReadAllRules(TReportRuleList& rules)
{
    TReportEventConfiguration configuration;
    configuration.GetAllRules(rules);
    return configuration.ReadOnlyReason();
}

// The id and the practice code are bound as XPath variables, never pasted in.
pugi::xml_node TReportEventConfiguration::FindRule(std::string_view practiceCode, std::string_view ruleId)
{
    const pugi::xpath_node_set nodes =
        SelectNodes(Document(), "//rule[@ruleId=$ruleId][@practiceCode=$practiceCode]",
                    {{"ruleId", StripBraces(ruleId)}, {"practiceCode", std::string(practiceCode)}});
    if (nodes.empty())
        throw EQTXException("Rule not found");
    if (nodes.size() > 1)
        throw EQTXException("More than one rule found");
    return nodes.first().node();
}

void TReportEventConfiguration::DeleteRule(std::string_view practiceCode, std::string_view ruleId)
{
    Locked([&] {
        // Never written without the lock; the write would be refused as well.
        if (!readOnly_.empty())
            throw EInOutError("The report event rules cannot be changed: " + readOnly_, EACCES);
        Load();
        const pugi::xml_node rule = FindRule(practiceCode, ruleId);
        if (!Document().document_element().remove_child(rule))
            throw EQTXException("The rule cannot be removed: it is not a child of the root element");
        Save();
    });
}

} // namespace k4
