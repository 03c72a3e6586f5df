#pragma once
// The foreground upload's questions and messages on a console: asked on the
// terminal when there is one; otherwise the upload is given a fixed time and
// the question answered by whether it finished in it.
#include "framework/Prompt.h"
#include "upload/service/UploadMonitor.h"

#include <functional>
#include <iosfwd>

namespace k4 {

class ConsolePrompt : public IPrompt {
public:
    void Inform(const std::string& text) override;
    std::optional<std::string> PickFile(const std::string&, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
};

// Asks on the terminal; only "y" or "yes" is Yes.
class TerminalPrompt : public ConsolePrompt {
public:
    bool Confirm(const std::string& text) override;
};

// Without a terminal: the first question comes after 10 seconds of counted
// waiting; it waits on until the upload finishes or waitSeconds have been
// counted in all, then answers Yes if it finished.
class UnattendedPrompt : public ConsolePrompt {
public:
    UnattendedPrompt(int waitSeconds, std::function<bool()> finished);
    bool Confirm(const std::string& text) override;

private:
    int64_t remainingMs_;
    std::function<bool()> finished_;
};

// Bytes sent, on one line of standard error that is rewritten.
class TerminalProgress : public IUploadProgress {
public:
    void UploadStarted(const std::string& fileName, const std::string& targetURL, int64_t fileBytes,
                       int64_t totalBytes) override;
    void UploadProgress(int64_t sentBytes, int64_t totalBytes) override;
    void UploadAttemptFailed(int failedAttempts, const std::string& cause) override;
    void UploadStopped() override;

private:
    std::string label_;
};

// The text with Windows line ends as the console's.
std::string ConsoleText(const std::string& text);

} // namespace k4
