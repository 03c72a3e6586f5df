#pragma once
// The structured logger stand-in. The service counts as installed when the
// environment variable K4_CODESITE_DIR names an existing folder; the process's
// logger then appends "<message type>\t<date time>\t<text>" lines to its
// log-file destination, K4Support.csl in that folder.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace k4 {

class StructuredLogger {
public:
    // A log-file destination: folder text (with its trailing separator) and
    // file name; an empty folder means none.
    StructuredLogger(std::string folder, std::string fileName);

    bool HasDestination() const { return !folder_.empty(); }
    // The folder text directly followed by the file name and ".csl".
    std::string DestinationPath() const;
    // While switched off, messages are held and written when it is switched on.
    void SetDestinationActive(bool on);
    void Send(int messageType, std::string_view text);

private:
    std::string folder_;
    std::string fileName_;
    std::mutex mutex_;
    bool active_ = true;
    std::vector<std::string> held_;
};

// The installed test, made now: K4_CODESITE_DIR names an existing folder.
bool StructuredServiceInstalled();
// The logger of the process, on the folder K4_CODESITE_DIR names.
StructuredLogger& ProcessStructuredLogger();

// One entry for the logger: its destination file is moved aside when above
// 1 MiB (switched off around the move), then the text is sent.
void SendStructuredEntry(StructuredLogger& logger, int messageType, std::string_view text);

} // namespace k4
