#pragma once
// Every question to the user goes through this interface: the window answers
// it with message boxes, tests with scripted answers. No core code calls Qt.
#include <optional>
#include <string>

namespace k4 {

class IPrompt {
public:
    virtual ~IPrompt() = default;
    // Yes/No question; true only for Yes.
    virtual bool Confirm(const std::string& text) = 0;
    virtual void Inform(const std::string& text) = 0;
    // The error report: an error that ended what the user asked for. Shown
    // as a critical message where the answerer tells the two apart.
    virtual void ReportError(const std::string& text) { Inform(text); }
    // A short notice of what an action did, needing no answer: a line in the
    // window's status area where there is one.
    virtual void Notify(const std::string& text) { Inform(text); }
    // A folder chosen by the user, starting in folder (or where the answerer
    // remembers the last choice); nothing when cancelled. An answerer without
    // a folder dialog has nothing to offer.
    virtual std::optional<std::string> PickFolder(const std::string& /*title*/, const std::string& /*folder*/)
    {
        return std::nullopt;
    }
    // A file chosen by the user, nothing when cancelled.
    virtual std::optional<std::string> PickFile(const std::string& title, const std::string& folder,
                                                const std::string& filter) = 0;
};

} // namespace k4
