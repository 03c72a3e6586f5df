#include "ConsolePrompt.h"

#include "platform/Clock.h"

#include <algorithm>
#include <iostream>

namespace k4 {

std::string ConsoleText(const std::string& text)
{
    std::string console;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            console += text[i];
    return console;
}

void ConsolePrompt::Inform(const std::string& text)
{
    std::cout << ConsoleText(text) << std::endl;
}

bool TerminalPrompt::Confirm(const std::string& text)
{
    std::cerr << "\n" << ConsoleText(text) << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer))
        return false;
    std::transform(answer.begin(), answer.end(), answer.begin(), [](unsigned char c) { return std::tolower(c); });
    return answer == "y" || answer == "yes";
}

UnattendedPrompt::UnattendedPrompt(int waitSeconds, std::function<bool()> finished)
    : remainingMs_(static_cast<int64_t>(waitSeconds) * 1000 - FirstPromptMs), finished_(std::move(finished))
{
}

bool UnattendedPrompt::Confirm(const std::string& text)
{
    constexpr std::chrono::milliseconds slice{100};
    while (!finished_() && remainingMs_ > 0) {
        platform::Clock().Sleep(slice);
        remainingMs_ -= slice.count();
    }
    const bool answer = finished_();
    std::cerr << ConsoleText(text) << (answer ? " Yes" : " No") << std::endl;
    return answer;
}

void TerminalProgress::UploadStarted(const std::string& fileName, const std::string& targetURL, int64_t fileBytes,
                                     int64_t totalBytes)
{
    label_ = fileName + " (" + std::to_string(fileBytes) + " bytes) to " + targetURL + ": ";
    UploadProgress(0, totalBytes);
}

void TerminalProgress::UploadProgress(int64_t sentBytes, int64_t totalBytes)
{
    std::cerr << "\r" << label_ << sentBytes << " of " << totalBytes << " bytes sealed sent" << std::flush;
}

void TerminalProgress::UploadAttemptFailed(int failedAttempts, const std::string& cause)
{
    std::cerr << "\rAttempt " << failedAttempts << " failed: " << cause << std::endl;
}

void TerminalProgress::UploadStopped()
{
    std::cerr << std::endl;
}

} // namespace k4
