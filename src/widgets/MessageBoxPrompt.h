#pragma once
// The user's answers from message boxes and the file and folder dialogs.
#include "framework/Prompt.h"

class QWidget;

namespace k4::gui {

class MessageBoxPrompt : public IPrompt {
public:
    // parent: the window the boxes belong to; may be set once it exists.
    explicit MessageBoxPrompt(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    bool Confirm(const std::string& text) override;
    void Inform(const std::string& text) override;
    void ReportError(const std::string& text) override;
    std::optional<std::string> PickFile(const std::string& title, const std::string& folder,
                                        const std::string& filter) override;
    // Starts in the folder last chosen under this title (the user's Qt
    // settings, kept between runs) when it still exists, else in folder.
    std::optional<std::string> PickFolder(const std::string& title, const std::string& folder) override;

private:
    QWidget* parent_;
};

} // namespace k4::gui
