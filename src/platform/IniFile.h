#pragma once
// INI files with the Windows profile semantics: section and key names without
// regard to case, first occurrence wins, blanks trimmed, one pair of surrounding
// quotes dropped, a missing file, section or key gives the default. A write
// changes only its line (or adds it, creating section and file), keeps every
// other byte and replaces the file atomically.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace k4::platform {

// The parsed text of an INI file; Parse never fails.
class IniDocument {
public:
    static IniDocument Parse(std::string_view text);

    // Value of the first matching key of the first matching section.
    bool Find(std::string_view section, std::string_view key, std::string& value) const;
    bool HasSection(std::string_view section) const;
    std::vector<std::string> SectionNames() const;

    // The text with the key set (added at the end of its section, or in a new
    // section at the end of the file).
    std::string WithValue(std::string_view section, std::string_view key,
                          std::string_view value) const;
    // The text without the section (every occurrence, header and keys).
    std::string WithoutSection(std::string_view section) const;
    const std::string& Text() const { return text_; }

private:
    struct Line { std::size_t begin, end; }; // [begin, end) of a line without its line end
    std::string text_;
    std::vector<Line> lines_;
};

class TIniFile {
public:
    explicit TIniFile(std::string path); // reads the file now; missing reads as empty
    const std::string& FileName() const { return path_; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    // StrToIntDef of the value.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    bool SectionExists(std::string_view section) const;

    // Raise EIniFileException "Unable to write to %s" when the file cannot be
    // written; the file is then left as it was.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void EraseSection(std::string_view section);

private:
    void Replace(const std::string& text);
    std::string path_;
    IniDocument doc_;
};

// Writes a file by way of a temporary file beside it, flushed, then renamed over
// it. Raises EInOutError naming the path when that fails.
void WriteFileAtomically(std::string_view path, std::string_view content);
// The whole content of a file; EFOpenError when it cannot be read.
std::string ReadWholeFile(std::string_view path);

} // namespace k4::platform
