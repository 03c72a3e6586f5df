#pragma once
// INI files with the Windows profile semantics: section and key names without
// regard to case, first occurrence wins, blanks trimmed, one pair of surrounding
// quotes dropped, a missing file, section or key gives the default. A write
// changes only its line (or adds it, creating section and file), keeps every
// other byte (in the file's own encoding) and replaces the file atomically.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace k4::platform {

// The parsed text of an INI file; Parse never fails.
class IniDocument {
public:
    static IniDocument Parse(std::string_view text);

    // Value of the first matching key of the first matching section.
    bool Find(std::string_view section, std::string_view key, std::string& value) const;
    bool HasSection(std::string_view section) const;
    // Each name once (as first written), in the order of the file.
    std::vector<std::string> SectionNames() const;

    // Whether WithValue can write these without changing the file's structure:
    // names non-empty and without surrounding blanks or line breaks, a section
    // without ']', a key without '=' that does not start with ';' or '[', a
    // value without line breaks.
    static bool CanWrite(std::string_view section, std::string_view key, std::string_view value);
    // The text with the key set (added at the end of its section, or in a new
    // section at the end of the file). Requires CanWrite.
    std::string WithValue(std::string_view section, std::string_view key, std::string_view value) const;
    // The text without the section (every occurrence, header and keys).
    std::string WithoutSection(std::string_view section) const;
    const std::string& Text() const { return text_; }

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        std::size_t begin, end; // [begin, end) of a line without its line end
        Kind kind;
        std::string name;       // section or key name, trimmed
        std::string value;      // a key's value, trimmed and unquoted
        std::size_t valueBegin; // a key's value starts here (after '=' and blanks)
    };
    static Line ParseLine(std::string_view text, std::size_t begin, std::size_t end);
    std::optional<std::size_t> FindSection(std::string_view section) const;
    std::string_view LineEnd() const;

    std::string text_;
    std::vector<Line> lines_;
    // The first header line of each section, by its name in upper case:
    // a file of many sections is searched in constant time.
    std::unordered_map<std::string, std::size_t> sections_;
};

class IniFile {
public:
    // Reads the file now, in the encoding a byte order mark names, else as
    // UTF-8 when it is valid UTF-8, else in the ANSI code page. A missing file
    // reads as empty; so does one that cannot be read, and ReadProblem says why.
    explicit IniFile(std::string path);
    const std::string& FileName() const { return path_; }
    // Why the file could not be read (the path in the system's words); empty
    // when it was read or does not exist.
    const std::string& ReadProblem() const { return problem_; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // StrToIntDef of the value.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    bool SectionExists(std::string_view section) const;

    // Each write reads the file anew, changes it and replaces it atomically.
    // Raise EIniFileException "Unable to write to %s" when the file cannot be
    // written (or the names or value cannot be written, see CanWrite); the file
    // is then left as it was.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void EraseSection(std::string_view section);

private:
    template <class Change>
    void Update(Change change);
    std::string path_;
    IniDocument doc_;
    std::string problem_;
};

} // namespace k4::platform
