#include "platform/TemporaryCopies.h"

#include "platform/ProcessIds.h"

#include <atomic>
#include <charconv>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace k4::platform {

namespace {

constexpr std::string_view TemporaryPrefix = ".k4write.";

// The writer's process id in a copy's name; 0 when the name is not one.
uint32_t WriterOf(const std::string& name)
{
    if (!name.starts_with(TemporaryPrefix) || !name.ends_with(".tmp"))
        return 0;
    const char* first = name.data() + TemporaryPrefix.size();
    const char* last = name.data() + name.size() - 4;
    uint32_t pid = 0;
    unsigned counter = 0;
    const auto [dash, error] = std::from_chars(first, last, pid);
    if (error != std::errc() || dash == last || *dash != '-')
        return 0;
    const auto [end, counterError] = std::from_chars(dash + 1, last, counter);
    return counterError == std::errc() && end == last ? pid : 0;
}

} // namespace

fs::path TemporaryName(const fs::path& target)
{
    static std::atomic<unsigned> counter{0};
    return target.parent_path() / (std::string(TemporaryPrefix) + std::to_string(CurrentProcessId()) + "-" +
                                   std::to_string(++counter) + ".tmp");
}

void RemoveOrphanedCopies(const fs::path& target)
{
    std::error_code ec;
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const uint32_t writer = WriterOf(it->path().filename().string());
        if (writer > 0 && ProcessHasEnded(writer)) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

} // namespace k4::platform
