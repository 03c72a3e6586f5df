#include "FileAccess.h"

#include "platform/FileContent.h"

namespace k4::test {

void WriteOwnerOnly(const std::filesystem::path& file, std::string_view content)
{
    platform::WritePrivateFileAtomically(file.string(), [&](const platform::ContentSink& sink) { sink(content); });
}

} // namespace k4::test
