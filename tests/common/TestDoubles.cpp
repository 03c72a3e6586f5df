#include "TestDoubles.h"

#include <gtest/gtest.h>

#include <mutex>

namespace k4::test {

namespace {
// The clock may be read by a worker thread while a test sets it.
std::mutex& ClockMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

bool ScriptedPrompt::Confirm(const std::string& text)
{
    Questions.push_back(text);
    if (Answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text;
        return false;
    }
    const bool answer = Answers.front();
    Answers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedPrompt::PickFolder(const std::string& title, const std::string& folder)
{
    return PickFile(title, folder, "");
}

std::optional<std::string> ScriptedPrompt::PickFile(const std::string& title, const std::string& folder,
                                                    const std::string&)
{
    PickTitles.push_back(title);
    PickStarts.push_back(folder);
    if (Picks.empty()) {
        ADD_FAILURE() << "unexpected file dialog: " << title;
        return std::nullopt;
    }
    std::optional<std::string> pick = Picks.front();
    Picks.pop_front();
    return pick;
}

FixedClock::FixedClock(TDateTime now) : now_(now)
{
    platform::SetClock(this);
}

FixedClock::~FixedClock()
{
    platform::SetClock(nullptr);
}

TDateTime FixedClock::Now()
{
    std::lock_guard lock(ClockMutex());
    return now_;
}

void FixedClock::Sleep(std::chrono::milliseconds duration)
{
    std::lock_guard lock(ClockMutex());
    Slept += duration;
    now_ += std::chrono::duration<double, std::ratio<86400>>(duration).count();
}

void FixedClock::Set(TDateTime now)
{
    std::lock_guard lock(ClockMutex());
    now_ = now;
}

} // namespace k4::test
