#pragma once
// A portable reader of the PE VS_VERSIONINFO resource. It trusts nothing in the
// file: every offset is checked, malformed or non-PE input counts as having no
// version resource.
#include "platform/ReadableFile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace k4::platform {

// FileVersion from the string table of the first translation the resource
// lists. nullopt: no version resource; "": a resource without FileVersion.
std::optional<std::string> ReadFileVersion(std::string_view path);
// The same for a path as it is on disk (as ResolvePath gives it), resolved no further.
std::optional<std::string> ReadFileVersionAt(const std::filesystem::path& onDisk);
// The same for a file already open.
std::optional<std::string> ReadFileVersionOf(const ReadableFile& file);
std::optional<std::string> ParseFileVersion(std::span<const uint8_t> image);

} // namespace k4::platform
