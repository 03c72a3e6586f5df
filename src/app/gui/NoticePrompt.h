#pragma once
// The main window's prompt: questions and messages go to the prompt the window
// was given; notices of what an action did show in the window's notice line,
// where they need no OK and stay until the next one or a while has passed.
// Each notice is written to the dashboard's log.
#include "app/gui/NoticeLine.h"
#include "framework/Prompt.h"

#include <vector>

class QTimer;

namespace k4::gui {

class NoticePrompt : public IPrompt {
public:
    NoticePrompt(IPrompt& inner, NoticeLine* line);

    bool Confirm(const std::string& text) override { return inner_.Confirm(text); }
    void Inform(const std::string& text) override { inner_.Inform(text); }
    void ReportError(const std::string& text) override { inner_.ReportError(text); }
    std::optional<std::string> PickFile(const std::string& title, const std::string& folder,
                                        const std::string& filter) override
    {
        return inner_.PickFile(title, folder, filter);
    }
    std::optional<std::string> PickFolder(const std::string& title, const std::string& folder) override
    {
        return inner_.PickFolder(title, folder);
    }
    void Notify(const std::string& text) override { NotifyWithActions(text, {}); }
    // A notice with buttons that act on what it names.
    void NotifyWithActions(const std::string& text, const std::vector<NoticeAction>& actions);

private:
    IPrompt& inner_;
    NoticeLine* line_;
    QTimer* fade_;
};

} // namespace k4::gui
