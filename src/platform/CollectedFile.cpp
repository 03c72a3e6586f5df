/*
 * Streams a collected file into a private output file in 64 KiB pieces through the sink that
 * ReplacePrivateFile supplies, reading at rising offsets until a read returns no bytes.
 */
#include "platform/CollectedFile.h"

#include "platform/PrivateOutput.h"

namespace k4::platform {

void CopyToPrivateFile(const CollectedFile& file, std::string_view folder, std::string_view name)
{
    ReplacePrivateFile(folder, name, [&](const ContentSink& sink) {
        std::string buffer(1 << 16, '\0');
        for (int64_t offset = 0;;) {
            const std::size_t got = file.ReadAt(offset, buffer.data(), buffer.size());
            if (got == 0)
                return;
            sink(std::string_view(buffer.data(), got));
            offset += static_cast<int64_t>(got);
        }
    });
}

} // namespace k4::platform
