#include "platform/PeResource.h"

#include <algorithm>
#include <vector>

namespace k4::platform {

namespace {

constexpr uint16_t kDosMagic = 0x5A4D;        // "MZ"
constexpr uint32_t kPeSignature = 0x00004550; // "PE\0\0"
constexpr uint16_t kPe32 = 0x10B;
constexpr uint16_t kPe32Plus = 0x20B;
constexpr uint64_t kResourceDirectory = 2;
constexpr uint32_t kRtVersion = 16;
constexpr uint32_t kHighBit = 0x80000000u;
// Real images have a handful of entries per resource directory; more than this
// is taken for a broken file rather than walked.
constexpr uint64_t kMaxEntries = 4096;
// The DOS and PE headers with the section table lie at the start; real images
// keep them in the first 4 KiB.
constexpr uint64_t kMaxHeaders = 64 * 1024;
// The resource directory (tables and data entries) precedes the resources'
// data; an installer's payload that follows it is not read.
constexpr uint64_t kMaxDirectory = 1024 * 1024;

class MemoryImage : public ImageBytes {
public:
    explicit MemoryImage(const ByteView& bytes) : bytes_(bytes) {}
    uint64_t Size() const override { return bytes_.Size(); }
    std::optional<ByteView> Range(uint64_t offset, uint64_t length) override { return bytes_.Sub(offset, length); }

private:
    ByteView bytes_;
};

struct Section {
    uint32_t virtualAddress;
    uint32_t extent; // bytes of the section that come from the file
    uint32_t rawPointer;
};

class PeImage {
public:
    explicit PeImage(ImageBytes& image) : image_(image) {}

    // Reads the headers; false when they are not those of a PE image.
    bool Load()
    {
        const auto headers = image_.Range(0, std::min(image_.Size(), kMaxHeaders));
        if (!headers)
            return false;
        headers_ = *headers;
        if (headers_.U16(0) != kDosMagic)
            return false;
        const auto peOffset = headers_.U32(0x3C);
        if (!peOffset || headers_.U32(*peOffset) != kPeSignature)
            return false;
        const uint64_t coff = uint64_t{*peOffset} + 4;
        const auto sectionCount = headers_.U16(coff + 2);
        const auto optionalSize = headers_.U16(coff + 16);
        const uint64_t optional = coff + 20;
        if (!sectionCount || !optionalSize || !ReadResourceDirectory(optional, *optionalSize))
            return false;
        return ReadSections(optional + *optionalSize, *sectionCount);
    }

    uint32_t ResourceRva() const { return resourceRva_; }

    // The file's bytes at an RVA: length of them, or with no length all up to
    // the end of the section.
    std::optional<ByteView> AtRva(uint32_t rva, std::optional<uint32_t> length) const
    {
        for (const Section& s : sections_) {
            if (rva < s.virtualAddress || rva - s.virtualAddress >= s.extent)
                continue;
            const uint32_t into = rva - s.virtualAddress;
            const uint64_t offset = uint64_t{s.rawPointer} + into;
            const uint64_t available = s.extent - into;
            if (length)
                return *length <= available ? image_.Range(offset, *length) : std::nullopt;
            if (offset >= image_.Size())
                return std::nullopt;
            return image_.Range(offset, std::min({available, image_.Size() - offset, kMaxDirectory}));
        }
        return std::nullopt;
    }

private:
    bool ReadResourceDirectory(uint64_t optional, uint16_t optionalSize)
    {
        const auto magic = headers_.U16(optional);
        uint64_t countAt = 0;
        if (magic == kPe32)
            countAt = 92;
        else if (magic == kPe32Plus)
            countAt = 108;
        else
            return false;
        const uint64_t entryAt = countAt + 4 + kResourceDirectory * 8;
        const auto count = headers_.U32(optional + countAt);
        if (!count || *count <= kResourceDirectory || entryAt + 8 > optionalSize)
            return false;
        const auto rva = headers_.U32(optional + entryAt);
        const auto size = headers_.U32(optional + entryAt + 4);
        if (!rva || !size || *rva == 0 || *size == 0)
            return false;
        resourceRva_ = *rva;
        return true;
    }

    bool ReadSections(uint64_t table, uint16_t count)
    {
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t at = table + i * 40;
            const auto virtualSize = headers_.U32(at + 8);
            const auto virtualAddress = headers_.U32(at + 12);
            const auto rawSize = headers_.U32(at + 16);
            const auto rawPointer = headers_.U32(at + 20);
            if (!virtualSize || !virtualAddress || !rawSize || !rawPointer)
                return false;
            // The loader maps no more than the virtual size from the file.
            const uint32_t extent = *virtualSize != 0 ? std::min(*virtualSize, *rawSize) : *rawSize;
            sections_.push_back({*virtualAddress, extent, *rawPointer});
        }
        return true;
    }

    ImageBytes& image_;
    ByteView headers_;
    uint32_t resourceRva_ = 0;
    std::vector<Section> sections_;
};

// The data field of a directory entry: the one with the given id, or the first
// entry when no id is given.
std::optional<uint32_t> FindEntry(const ByteView& tree, uint32_t directory, std::optional<uint32_t> id)
{
    const auto named = tree.U16(uint64_t{directory} + 12);
    const auto ids = tree.U16(uint64_t{directory} + 14);
    if (!named || !ids)
        return std::nullopt;
    const uint64_t count = std::min<uint64_t>(uint64_t{*named} + *ids, kMaxEntries);
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t entry = uint64_t{directory} + 16 + i * 8;
        const auto name = tree.U32(entry);
        const auto data = tree.U32(entry + 4);
        if (!name || !data)
            return std::nullopt;
        if (!id || (!(*name & kHighBit) && *name == *id))
            return data;
    }
    return std::nullopt;
}

// The subdirectory an entry points to.
std::optional<uint32_t> Subdirectory(std::optional<uint32_t> data)
{
    if (!data || !(*data & kHighBit))
        return std::nullopt;
    return *data & ~kHighBit;
}

} // namespace

std::optional<ByteView> FindVersionResource(const ByteView& image)
{
    MemoryImage memory(image);
    return FindVersionResource(memory);
}

std::optional<ByteView> FindVersionResource(ImageBytes& image)
{
    PeImage pe(image);
    if (!pe.Load())
        return std::nullopt;
    const auto tree = pe.AtRva(pe.ResourceRva(), std::nullopt);
    if (!tree)
        return std::nullopt;
    const auto names = Subdirectory(FindEntry(*tree, 0, kRtVersion));
    const auto languages = names ? Subdirectory(FindEntry(*tree, *names, std::nullopt)) : std::nullopt;
    const auto leaf = languages ? FindEntry(*tree, *languages, std::nullopt) : std::nullopt;
    if (!leaf || (*leaf & kHighBit))
        return std::nullopt;
    const auto dataRva = tree->U32(*leaf);
    const auto dataSize = tree->U32(uint64_t{*leaf} + 4);
    if (!dataRva || !dataSize)
        return std::nullopt;
    return pe.AtRva(*dataRva, *dataSize);
}

} // namespace k4::platform
