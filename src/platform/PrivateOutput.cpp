#include "platform/PrivateOutput.h"

namespace k4::platform {

void ReplacePrivateFile(std::string_view folder, std::string_view name,
                        const std::function<void(const ContentSink&)>& produce)
{
    NewPrivateFile file(folder);
    produce([&](std::string_view piece) { file.Write(piece); });
    file.Replace(name);
}

} // namespace k4::platform
