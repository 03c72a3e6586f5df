#pragma once
// The report event rules document, reportEvents.xml in the practice client's
// store, read and written under the cooperative lock reportEvents.lck, whose
// text names the computer holding it. Each step opens its own store object.
#include "events/ReportRule.h"
#include "framework/QTMLib.h"
#include "framework/QTXCollections.h"

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace k4 {

using TReportRuleList = TOwnerList<TReportRule>;

class TReportEventConfigurationBase {
public:
    TReportEventConfigurationBase();
    TReportEventConfigurationBase(const TReportEventConfigurationBase&) = delete;
    TReportEventConfigurationBase& operator=(const TReportEventConfigurationBase&) = delete;
    virtual ~TReportEventConfigurationBase() = default;

    virtual void Lock() {}
    virtual void Unlock() {}
    virtual void Load() = 0;
    virtual void Save() = 0;

    // A new, initialised store object.
    static std::unique_ptr<IQTMLib> OpenStore();
    // EConvertError when permission is present but not an integer.
    static std::unique_ptr<TReportRule> ReadRule(pugi::xml_node element);
    // Appends one rule per element of "//rule" followed by the filter (an XPath
    // predicate written by this program, never outside text), in document order.
    void GetRules(TReportRuleList& list, std::string_view filter);

protected:
    pugi::xml_document& Document() { return document_; }
    // Loads the document from its text, parsed where it lies (it is kept). A
    // text that does not parse, or nests deeper than a rules document does,
    // is logged at Error and raises EXmlParseError "The report event rules
    // cannot be read: <the parser's message> at <offset>".
    void LoadDocument(std::string text);
    // Runs body between Lock and Unlock; Unlock runs also when body fails, and
    // an Unlock that fails itself replaces body's error.
    template <class Body>
    void Locked(Body body);

private:
    std::string text_; // the document refers into it
    pugi::xml_document document_;
};

class TReportEventConfiguration : public TReportEventConfigurationBase {
public:
    // Waits up to 11 times 500 ms for a held lock, then takes it over as stale;
    // stores this computer's name. Errors are logged and swallowed: the caller
    // goes on without the lock. A lock the user may not write makes the
    // rules read-only (ReadOnlyReason).
    void Lock() override;
    // Frees the lock; nothing when the user may not write it.
    void Unlock() override;
    // Why this user may read the rules but not change them: the lock could not
    // be written for lack of rights, so they are read without it (each write
    // of them is atomic). Empty when the lock was taken.
    const std::string& ReadOnlyReason() const { return readOnly_; }
    // An empty item reads as the empty ReportEvents document; a text that does
    // not parse raises EXmlParseError (see LoadDocument).
    void Load() override;
    void Save() override;

    void GetAllRules(TReportRuleList& list);
    // The one rule element with that id (braced) and practice code; EQTXException
    // "Rule not found" or "More than one rule found".
    pugi::xml_node FindRule(std::string_view practiceCode, std::string_view ruleId);
    // Removes the rule and stores the document; nothing is written when the
    // rule is not found or cannot be removed, or when the rules are read-only
    // (EInOutError saying why).
    void DeleteRule(std::string_view practiceCode, std::string_view ruleId);

private:
    std::string readOnly_;
};

// Every rule of the rules document, read by a configuration object made for
// this one read: the document is freed before the rules are used. Answers
// why the user may not change them, empty when they may.
std::string ReadAllRules(TReportRuleList& rules);

} // namespace k4
