#include "framework/QTXStructuredLog.h"

#include "framework/QTXLogFile.h"
#include "framework/QTXLogging.h"
#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/Paths.h"

namespace k4 {

namespace {

std::string CodeSiteFolder()
{
    return platform::GetEnv("K4_CODESITE_DIR");
}

// The destination's folder text ends with its separator; none without the variable.
std::string DestinationFolder()
{
    const std::string folder = CodeSiteFolder();
    return folder.empty() ? folder : folder + platform::NativeSeparator();
}

} // namespace

StructuredLogger::StructuredLogger(std::string folder, std::string fileName)
    : folder_(std::move(folder)), fileName_(std::move(fileName))
{
}

std::string StructuredLogger::DestinationPath() const
{
    return platform::ResolvePath(folder_ + fileName_ + ".csl").string();
}

void StructuredLogger::SetDestinationActive(bool on)
{
    std::lock_guard lock(mutex_);
    active_ = on;
    if (!on)
        return;
    std::vector<std::string> held;
    held.swap(held_);
    for (const std::string& line : held)
        AppendLogLine(DestinationPath(), line);
}

void StructuredLogger::Send(int messageType, std::string_view text)
{
    std::string line =
        std::to_string(messageType) + "\t" + DateTimeToStr(platform::Now()) + "\t" + std::string(text) + "\r\n";
    std::lock_guard lock(mutex_);
    if (active_)
        AppendLogLine(DestinationPath(), line);
    else
        held_.push_back(std::move(line));
}

bool StructuredServiceInstalled()
{
    const std::string folder = CodeSiteFolder();
    return !folder.empty() && platform::DirectoryExists(folder);
}

StructuredLogger& ProcessStructuredLogger()
{
    static StructuredLogger logger(DestinationFolder(), "K4Support");
    return logger;
}

void SendStructuredEntry(StructuredLogger& logger, int messageType, std::string_view text)
{
    if (logger.HasDestination()) {
        RotateLogFile(logger.DestinationPath(), [&logger](bool on) { logger.SetDestinationActive(on); });
    }
    logger.Send(messageType, text);
}

} // namespace k4
