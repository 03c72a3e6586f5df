#pragma once
// Small but real Windows executables (PE32 or PE32+, a code section and, if
// asked for, a resource section holding a VS_VERSIONINFO) for tests of the
// version reader, of the requirement checks and for the demo installation.
#include <filesystem>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace k4::pe {

// A string table of another translation, listed in "Translation" after the
// main one but placed before the main table, so that a reader that takes the
// first table, or the last translation, picks the wrong one.
struct PeOtherTranslation {
    uint16_t language;
    uint16_t codePage;
    std::string fileVersion;
};

struct PeOptions {
    bool pe32plus = false;
    // nullopt: the string table has no FileVersion string.
    std::optional<std::string> fileVersion = std::string("1.0.0.0");
    // false: a valid image without any resources.
    bool withVersionResource = true;
    // Further strings of the main table (name, value), written before FileVersion.
    std::vector<std::pair<std::string, std::string>> extraStrings;
    uint16_t language = 0x0409;
    uint16_t codePage = 0x04B0;
    // false: no VarFileInfo, so a reader falls back to the first string table.
    bool listTranslation = true;
    std::vector<PeOtherTranslation> otherTranslations;
};

std::vector<uint8_t> BuildPe(const PeOptions& options);

// Writes BuildPe(options) below the folder; returns the file's path.
std::string WritePe(const std::filesystem::path& folder, std::string_view relative, const PeOptions& options);

} // namespace k4::pe
