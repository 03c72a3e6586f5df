// Feeds arbitrary bytes to the version resource reader as a PE image.
#include "platform/VersionResource.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    (void)k4::platform::ParseFileVersion(std::span(data, size));
    return 0;
}
