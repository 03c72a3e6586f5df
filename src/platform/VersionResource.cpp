#include "platform/VersionResource.h"

#include "platform/ByteView.h"
#include "platform/Convert.h"
#include "platform/Paths.h"
#include "platform/PeResource.h"
#include "platform/ReadableFile.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <vector>

namespace k4::platform {

namespace {

// A version resource is a few kilobytes; a range larger than this is taken
// for a broken file rather than read.
constexpr uint64_t kMaxRange = 16ull * 1024 * 1024;
// A string table holds a dozen strings; more children than this is a broken file.
constexpr int kMaxChildren = 1024;
constexpr uint16_t kTextValue = 1;

uint64_t Align4(uint64_t offset)
{
    return (offset + 3) & ~uint64_t{3};
}

struct Utf16Text {
    std::string utf8;
    uint64_t end;    // just after the terminating NUL, or the limit
    bool terminated; // a NUL was found before the limit
};

// UTF-16LE from offset up to the first NUL or the limit; unpaired surrogates
// become U+FFFD.
Utf16Text ReadUtf16(const ByteView& data, uint64_t offset, uint64_t limit)
{
    Utf16Text text{{}, offset, false};
    while (text.end + 2 <= limit) {
        const auto unit = data.U16(text.end);
        if (!unit)
            break;
        text.end += 2;
        if (*unit == 0) {
            text.terminated = true;
            break;
        }
        uint32_t code = *unit;
        if (code >= 0xD800 && code <= 0xDBFF) {
            const auto low = text.end + 2 <= limit ? data.U16(text.end) : std::nullopt;
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
                text.end += 2;
            } else {
                code = 0xFFFD;
            }
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        AppendUtf8(text.utf8, code);
    }
    return text;
}

// One node of the VS_VERSIONINFO tree: wLength, wValueLength, wType, a
// NUL-terminated key, the value and the children, each 32-bit aligned.
struct Block {
    std::string key;
    uint16_t valueLength;
    uint64_t value;    // offset of the value
    uint64_t children; // offset of the first child
    uint64_t end;      // just after the block
};

std::optional<Block> ReadBlock(const ByteView& data, uint64_t offset, uint64_t limit)
{
    const auto length = data.U16(offset);
    const auto valueLength = data.U16(offset + 2);
    const auto type = data.U16(offset + 4);
    if (!length || !valueLength || !type || *length < 6 || offset + *length > limit)
        return std::nullopt;
    Block block{{}, *valueLength, 0, 0, offset + *length};
    Utf16Text key = ReadUtf16(data, offset + 6, block.end);
    if (!key.terminated)
        return std::nullopt;
    block.key = std::move(key.utf8);
    const uint64_t valueBytes = *type == kTextValue ? uint64_t{*valueLength} * 2 : *valueLength;
    block.value = std::min(Align4(key.end), block.end);
    block.children = std::min(Align4(block.value + valueBytes), block.end);
    return block;
}

// The children of a block, or nothing when one of them is malformed.
std::optional<std::vector<Block>> Children(const ByteView& data, const Block& parent)
{
    std::vector<Block> children;
    uint64_t offset = parent.children;
    // Fewer than six bytes left can only be padding.
    while (offset + 6 <= parent.end) {
        if (children.size() == kMaxChildren)
            return std::nullopt;
        auto child = ReadBlock(data, offset, parent.end);
        if (!child)
            return std::nullopt;
        offset = Align4(child->end);
        children.push_back(std::move(*child));
    }
    return children;
}

const Block* FindChild(const std::vector<Block>& blocks, std::string_view key)
{
    for (const Block& block : blocks)
        if (SameTextAscii(block.key, key))
            return &block;
    return nullptr;
}

// The string table key of the first translation ("040904B0"), empty when the
// resource lists none. False when the translation list is malformed.
bool FirstTranslation(const ByteView& data, const Block* varFileInfo, std::string& key)
{
    key.clear();
    if (!varFileInfo)
        return true;
    const auto vars = Children(data, *varFileInfo);
    if (!vars)
        return false;
    const Block* translation = FindChild(*vars, "Translation");
    if (translation && translation->valueLength >= 4 && translation->value + 4 <= translation->end) {
        char text[16];
        std::snprintf(text, sizeof text, "%04X%04X", *data.U16(translation->value), *data.U16(translation->value + 2));
        key = text;
    }
    return true;
}

// The string table of that translation, or the first one when none is listed.
const Block* StringTable(const std::vector<Block>& tables, const std::string& translation)
{
    if (!translation.empty())
        return FindChild(tables, translation);
    return tables.empty() ? nullptr : &tables.front();
}

std::optional<std::string> FileVersionOf(const ByteView& data, const Block& root)
{
    const auto sections = Children(data, root);
    std::string translation;
    if (!sections || !FirstTranslation(data, FindChild(*sections, "VarFileInfo"), translation))
        return std::nullopt;
    const Block* stringFileInfo = FindChild(*sections, "StringFileInfo");
    if (!stringFileInfo)
        return std::string();
    const auto tables = Children(data, *stringFileInfo);
    if (!tables)
        return std::nullopt;
    const Block* table = StringTable(*tables, translation);
    if (!table)
        return std::string();
    const auto strings = Children(data, *table);
    if (!strings)
        return std::nullopt;
    const Block* fileVersion = FindChild(*strings, "FileVersion");
    if (!fileVersion || fileVersion->valueLength == 0)
        return std::string();
    return ReadUtf16(data, fileVersion->value, fileVersion->end).utf8;
}

// The ranges of an open file, each read with bounded reads when asked for.
// An installer may truncate or rewrite the file meanwhile: a short read makes
// the range missing, so the file reads as malformed (or as its new content),
// where touching a mapping of it would kill the process.
class FileImage : public ImageBytes {
public:
    FileImage(const ReadableFile& file, uint64_t size) : file_(file), size_(size) {}
    uint64_t Size() const override { return size_; }
    std::optional<ByteView> Range(uint64_t offset, uint64_t length) override
    {
        if (length > kMaxRange || offset > size_ || length > size_ - offset)
            return std::nullopt;
        std::vector<uint8_t>& buffer = ranges_.emplace_back(static_cast<std::size_t>(length));
        std::string reason;
        const int64_t got =
            file_.ReadAt(static_cast<int64_t>(offset), reinterpret_cast<char*>(buffer.data()), buffer.size(), reason);
        if (got != static_cast<int64_t>(length))
            return std::nullopt;
        return ByteView(buffer);
    }

private:
    const ReadableFile& file_;
    uint64_t size_;
    std::deque<std::vector<uint8_t>> ranges_; // kept while the views into them live
};

std::optional<std::string> VersionOf(const std::optional<ByteView>& data)
{
    if (!data)
        return std::nullopt;
    const auto root = ReadBlock(*data, 0, data->Size());
    if (!root || root->key != "VS_VERSION_INFO")
        return std::nullopt;
    return FileVersionOf(*data, *root);
}

} // namespace

std::optional<std::string> ParseFileVersion(std::span<const uint8_t> image)
{
    return VersionOf(FindVersionResource(ByteView(image)));
}

std::optional<std::string> ReadFileVersion(std::string_view path)
{
    return ReadFileVersionAt(ResolvePath(path));
}

std::optional<std::string> ReadFileVersionAt(const std::filesystem::path& onDisk)
{
    // Only the headers and the resource are read: a large executable costs
    // what a small one does. A pipe named as an executable is refused, not
    // waited on, so it cannot hold the check run.
    std::string reason;
    const auto file = ReadableFile::OpenOnDisk(onDisk, reason);
    return file ? ReadFileVersionOf(*file) : std::nullopt;
}

std::optional<std::string> ReadFileVersionOf(const ReadableFile& file)
{
    std::string reason;
    const int64_t size = file.Size(reason);
    if (size <= 0)
        return std::nullopt;
    FileImage image(file, static_cast<uint64_t>(size));
    return VersionOf(FindVersionResource(image));
}

} // namespace k4::platform
