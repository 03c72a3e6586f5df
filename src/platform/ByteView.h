#pragma once
// Little-endian reads from untrusted bytes: every read names an offset and a
// length and answers nothing when they do not lie inside the bytes. Offsets
// are 64-bit, so that sums of 32-bit fields read from a file never wrap.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace k4::platform {

class ByteView {
public:
    ByteView() = default;
    explicit ByteView(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint64_t Size() const { return bytes_.size(); }

    bool Has(uint64_t offset, uint64_t length) const { return offset <= Size() && length <= Size() - offset; }

    std::optional<uint16_t> U16(uint64_t offset) const
    {
        if (!Has(offset, 2))
            return std::nullopt;
        return static_cast<uint16_t>(At(offset) | At(offset + 1) << 8);
    }

    std::optional<uint32_t> U32(uint64_t offset) const
    {
        if (!Has(offset, 4))
            return std::nullopt;
        return static_cast<uint32_t>(At(offset)) | static_cast<uint32_t>(At(offset + 1)) << 8 |
               static_cast<uint32_t>(At(offset + 2)) << 16 | static_cast<uint32_t>(At(offset + 3)) << 24;
    }

    std::optional<ByteView> Sub(uint64_t offset, uint64_t length) const
    {
        if (!Has(offset, length))
            return std::nullopt;
        return ByteView(bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
    }

private:
    uint8_t At(uint64_t offset) const { return bytes_[static_cast<std::size_t>(offset)]; }

    std::span<const uint8_t> bytes_;
};

} // namespace k4::platform
