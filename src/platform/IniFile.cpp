/*
 * Reads and rewrites INI text while keeping every byte an edit does not touch. IniDocument::Parse
 * splits the text into lines and records each line's byte span, kind, trimmed name and value, and
 * it indexes the first header of each section by its upper-case name. Lookups and edits work on
 * these spans, and each edit returns a new text instead of changing the document. IniFile parses
 * the file once when constructed and answers reads from that copy. Each write takes a lock, reads
 * and parses the current file again, applies one edit, writes the result only when it differs, and
 * keeps the new text as its copy.
 */
#include "platform/IniFile.h"

#include "platform/Convert.h"
#include "platform/Exceptions.h"
#include "platform/FileContent.h"
#include "platform/Paths.h"
#include "platform/TextEncoding.h"

#include <filesystem>
#include <system_error>

namespace k4::platform {

namespace {

// The UTF-8 byte order mark. Parse starts the first line after it, but positions stay offsets into
// the whole text, so edits keep the mark.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string Unquote(std::string value)
{
    // One pair is dropped only when both ends are the same quote: 'a' gives a, while "a' and a
    // lone quote (size 1) stay as written.
    if (value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\''))
        return value.substr(1, value.size() - 2);
    return value;
}

std::string_view TrimLeft(std::string_view text)
{
    // Every byte up to 32 counts as blank. The cast keeps bytes of 128 and above, such as UTF-8
    // sequences, from counting as negative and being trimmed.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32)
        text.remove_prefix(1);
    return text;
}

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != text.npos;
}

bool IsCleanName(std::string_view name)
{
    // A name that Trim would change, or one with a line break, would not read back as written.
    return !name.empty() && Trim(name) == name && !HasLineBreak(name);
}

} // namespace

IniDocument::Line IniDocument::ParseLine(std::string_view text, std::size_t begin, std::size_t end)
{
    Line line{begin, end, Kind::Other, {}, {}, 0};
    const std::string_view raw = text.substr(begin, end - begin);
    const std::string trimmed = Trim(raw);
    if (trimmed.starts_with('[')) {
        line.kind = Kind::Section;
        // Without ']', find gives npos, and npos - 1 makes substr take the rest, so "[Main" names
        // Main. Any text after ']' is ignored.
        line.name = Trim(trimmed.substr(1, trimmed.find(']') - 1));
    } else if (!trimmed.starts_with(';')) {
        const std::size_t equals = raw.find('=');
        if (equals != raw.npos) {
            line.kind = Kind::Key;
            line.name = Trim(raw.substr(0, equals));
            // For the raw line k = 'v' the name is k and the value is v. valueBegin is begin + 2 +
            // 1 + 1, at the opening quote, so a rewrite replaces the quotes too.
            const std::string_view rest = raw.substr(equals + 1);
            line.value = Unquote(Trim(rest));
            // A new value keeps the blanks written before the old one.
            line.valueBegin = begin + equals + 1 + (rest.size() - TrimLeft(rest).size());
        }
    }
    return line;
}

IniDocument IniDocument::Parse(std::string_view text)
{
    IniDocument doc;
    doc.text_ = std::string(text);
    std::size_t pos = text.starts_with(kBom) ? kBom.size() : 0;
    for (;;) {
        // A '\r' is dropped only before '\n', so a lone '\r' at the very end stays part of the
        // last line. "a\r\n" gives the lines [0,1) and an empty [3,3).
        const std::size_t newline = text.find('\n', pos);
        std::size_t end = newline == text.npos ? text.size() : newline;
        if (newline != text.npos && end > pos && text[end - 1] == '\r')
            --end;
        doc.lines_.push_back(ParseLine(text, pos, end));
        if (doc.lines_.back().kind == Kind::Section)
            doc.sections_.try_emplace(UpperCaseAscii(doc.lines_.back().name), doc.lines_.size() - 1);
        if (newline == text.npos)
            break;
        pos = newline + 1;
    }
    return doc;
}

std::optional<std::size_t> IniDocument::FindSection(std::string_view section) const
{
    const auto found = sections_.find(UpperCaseAscii(section));
    if (found == sections_.end())
        return std::nullopt;
    return found->second;
}

bool IniDocument::Find(std::string_view section, std::string_view key, std::string& value) const
{
    const auto header = FindSection(section);
    if (!header)
        return false;
    // Only the lines up to the next header belong to the section. Keys under a later header of the
    // same name are not searched.
    for (std::size_t i = *header + 1; i < lines_.size() && lines_[i].kind != Kind::Section; ++i) {
        if (lines_[i].kind == Kind::Key && SameTextAscii(lines_[i].name, key)) {
            value = lines_[i].value;
            return true;
        }
    }
    return false;
}

bool IniDocument::HasSection(std::string_view section) const
{
    return FindSection(section).has_value();
}

std::vector<std::string> IniDocument::SectionNames() const
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::Section && FindSection(lines_[i].name) == i)
            names.push_back(lines_[i].name);
    return names;
}

std::string_view IniDocument::LineEnd() const
{
    // The first line end decides for the whole file: a '\n' at the very start, or after anything
    // but '\r', means '\n' endings.
    const std::size_t newline = text_.find('\n');
    if (newline != text_.npos && (newline == 0 || text_[newline - 1] != '\r'))
        return "\n";
    return "\r\n"; // the Windows default, also for a file without any line end
}

bool IniDocument::CanWrite(std::string_view section, std::string_view key, std::string_view value)
{
    // Each check keeps the written line parsing back as the same section, key and value. A ']'
    // would end the section name early, '=' would split the key, and a key starting with ';' or
    // '[' would read as a comment or a header.
    return IsCleanName(section) && section.find(']') == section.npos && IsCleanName(key) && key.find('=') == key.npos &&
           !key.starts_with(';') && !key.starts_with('[') && !HasLineBreak(value);
}

std::string IniDocument::WithValue(std::string_view section, std::string_view key, std::string_view value) const
{
    const std::string eol(LineEnd());
    const std::string entry = std::string(key) + "=" + std::string(value);
    const auto header = FindSection(section);
    if (!header) {
        std::string result = text_;
        // A last line holding text gets a line end first, so the new header starts its own line. A
        // text ending in a line end has an empty last line and gets none.
        if (!lines_.empty() && lines_.back().end > lines_.back().begin)
            result += eol;
        return result + "[" + std::string(section) + "]" + eol + entry + eol;
    }
    // The new key goes after the section's last key line, or after the header when the section has
    // no keys, so blank and comment lines closing the section stay after it.
    std::size_t last = *header;
    for (std::size_t i = *header + 1; i < lines_.size() && lines_[i].kind != Kind::Section; ++i) {
        if (lines_[i].kind != Kind::Key)
            continue;
        if (SameTextAscii(lines_[i].name, key)) {
            std::string result = text_;
            // Everything from valueBegin to the line end is replaced, quotes and trailing blanks
            // included. The name, '=' and the blanks before the value stay as they were.
            return result.replace(lines_[i].valueBegin, lines_[i].end - lines_[i].valueBegin, value);
        }
        last = i;
    }
    std::string result = text_;
    // The entry is inserted at the end of that line, before its line end: "[A]\r\nx=1\r\n" with
    // y=2 becomes "[A]\r\nx=1\r\ny=2\r\n".
    return result.insert(lines_[last].end, eol + entry);
}

std::string IniDocument::WithoutSection(std::string_view section) const
{
    std::string result;
    std::size_t kept = 0; // text_ before this is copied or dropped
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != Kind::Section || !SameTextAscii(lines_[i].name, section))
            continue;
        // The text since the last kept point is copied up to this header. The header, its keys and
        // every line up to the next header or the end are then skipped.
        result.append(text_, kept, lines_[i].begin - kept);
        std::size_t next = i + 1;
        while (next < lines_.size() && lines_[next].kind != Kind::Section)
            ++next;
        kept = next < lines_.size() ? lines_[next].begin : text_.size();
        // Setting i to next - 1 lets the increment land on the next header, which may be another
        // occurrence of the same name.
        i = next - 1;
    }
    return result.append(text_, kept);
}

namespace {

// The file's bytes; nothing when there is no file.
std::optional<std::string> ReadExisting(const std::string& path)
{
    std::error_code ec;
    // symlink_status counts a link whose target is gone as present. An error while checking counts
    // as no file.
    if (!std::filesystem::exists(std::filesystem::symlink_status(ResolvePath(path), ec)))
        return std::nullopt;
    return ReadWholeFile(path);
}

} // namespace

IniFile::IniFile(std::string path) : path_(std::move(path))
{
    try {
        // A missing file parses as empty text. Only an Exception from reading or decoding is
        // caught; doc_ then stays empty, so every read gives its default.
        doc_ = IniDocument::Parse(DecodeText(ReadExisting(path_).value_or("")).text);
    } catch (const Exception& e) {
        // Defaults, as the system's profile reader gives; the caller may say why.
        problem_ = e.Message();
    }
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const
{
    std::string value;
    // A key present with an empty value gives "", not def.
    return doc_.Find(section, key, value) ? value : std::string(def);
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const
{
    // An absent key reaches StrToIntDef as an empty string.
    return StrToIntDef(ReadString(section, key, ""), def);
}

bool IniFile::SectionExists(std::string_view section) const
{
    return doc_.HasSection(section);
}

template <class Change>
void IniFile::Update(Change change)
{
    try {
        // Another program may have changed the file since it was read, and
        // may be changing it now.
        const FileUpdateLock lock(path_);
        // The file is read again under the lock, so the change applies to the file as it is now,
        // not to doc_.
        const std::string current = ReadExisting(path_).value_or("");
        const DecodedText decoded = DecodeText(current);
        const std::string updated = change(IniDocument::Parse(decoded.text));
        // An unchanged text, such as erasing a section that does not exist, is not written at all.
        // Changed bytes are encoded back in the encoding they were decoded from.
        if (updated != decoded.text)
            WriteFileAtomically(path_, EncodeText(updated, decoded.encoding));
        // doc_ and problem_ change only after the write. An Exception before that point leaves
        // both as they were.
        doc_ = IniDocument::Parse(updated);
        problem_.clear();
    } catch (const Exception&) {
        throw EIniFileException("Unable to write to " + path_);
    }
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    // This is checked before any lock or read, so names that cannot be written never touch the
    // file.
    if (!IniDocument::CanWrite(section, key, value))
        throw EIniFileException("Unable to write to " + path_);
    Update([&](const IniDocument& doc) { return doc.WithValue(section, key, value); });
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value)
{
    WriteString(section, key, IntToStr(value));
}

void IniFile::EraseSection(std::string_view section)
{
    Update([&](const IniDocument& doc) { return doc.WithoutSection(section); });
}

} // namespace k4::platform
