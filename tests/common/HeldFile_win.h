#pragma once
// Another program holding a file open (the test child program, a real Windows
// process): as an editor holds it, without sharing, or as a reader does.
#include <filesystem>
#include <string>

#include <windows.h>

namespace k4::test {

class HeldFile {
public:
    // sharing: what the holder lets others do, "-" for nothing, else letters
    // of r (read), w (write), d (delete). Holds the file until destroyed.
    HeldFile(const std::filesystem::path& file, const std::string& sharing);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

private:
    void Stop();
    PROCESS_INFORMATION holder_{};
};

// The test child program, as a Windows path.
std::string TestChildProgram();

} // namespace k4::test
