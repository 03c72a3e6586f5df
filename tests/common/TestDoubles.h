#pragma once
// The test doubles every test program shares: scripted answers to the user's
// questions, a desktop opener that records, and a clock that stands still
// until something sleeps.
#include "framework/Prompt.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace k4::test {

// Answers Confirm from Answers and PickFile and PickFolder from Picks, in
// order; a question without a scripted answer fails the test and reads as No
// (or cancel). Notices are kept apart from the messages that need an OK.
class ScriptedPrompt : public IPrompt {
public:
    bool Confirm(const std::string& text) override;
    void Inform(const std::string& text) override { Informs.push_back(text); }
    void Notify(const std::string& text) override { Notices.push_back(text); }
    std::optional<std::string> PickFile(const std::string& title, const std::string& folder,
                                        const std::string& filter) override;
    std::optional<std::string> PickFolder(const std::string& title, const std::string& folder) override;

    std::deque<bool> Answers;
    std::deque<std::optional<std::string>> Picks;
    std::vector<std::string> Questions;
    std::vector<std::string> Informs;
    std::vector<std::string> Notices;
    std::vector<std::string> PickTitles;
    std::vector<std::string> PickStarts; // the folder each dialog was to start in
};

// The process's desktop opener for its lifetime.
class RecordingDesktop : public platform::IDesktop {
public:
    RecordingDesktop() { platform::SetDesktop(this); }
    ~RecordingDesktop() override { platform::SetDesktop(nullptr); }
    RecordingDesktop(const RecordingDesktop&) = delete;
    RecordingDesktop& operator=(const RecordingDesktop&) = delete;
    void Open(std::string_view target) override { Opened.emplace_back(target); }
    std::vector<std::string> Opened;
};

// The process's clock for its lifetime: it shows the time it was given, and a
// sleep moves it on at once, so that hours of waiting take no time.
class FixedClock : public platform::IClock {
public:
    explicit FixedClock(TDateTime now = 45000.5);
    ~FixedClock() override;
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
    TDateTime Now() override;
    void Sleep(std::chrono::milliseconds duration) override;
    void Set(TDateTime now);

    std::chrono::milliseconds Slept{0};

private:
    TDateTime now_;
};

} // namespace k4::test
