#pragma once
// Finds the version resource's bytes in a PE image (32- or 64-bit) by walking
// headers, section table and resource directory, each step bounds-checked.
#include "platform/ByteView.h"

#include <optional>

namespace k4::platform {

// The data of the first RT_VERSION resource (first name, first language), or
// nothing when the image is not a PE, has no such resource or is malformed.
std::optional<ByteView> FindVersionResource(const ByteView& image);

} // namespace k4::platform
