#pragma once
// Finds the version resource's bytes in a PE image (32- or 64-bit) by walking
// headers, section table and resource directory, each step bounds-checked.
#include "platform/ByteView.h"

#include <optional>

namespace k4::platform {

// The bytes of an image at their file offsets, asked for range by range, so
// that a file is read only where the headers and the resource lie.
class ImageBytes {
public:
    virtual ~ImageBytes() = default;
    virtual uint64_t Size() const = 0;
    // The length bytes at offset, valid as long as this object; nothing when
    // they are not all there (also when the file shrank meanwhile).
    virtual std::optional<ByteView> Range(uint64_t offset, uint64_t length) = 0;
};

// The data of the first RT_VERSION resource (first name, first language), or
// nothing when the image is not a PE, has no such resource or is malformed.
std::optional<ByteView> FindVersionResource(ImageBytes& image);
// The same for an image held in memory.
std::optional<ByteView> FindVersionResource(const ByteView& image);

} // namespace k4::platform
