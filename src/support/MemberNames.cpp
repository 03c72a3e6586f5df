#include "support/MemberNames.h"

#include "platform/Convert.h"

#include <algorithm>
#include <cctype>

namespace k4 {

namespace {

constexpr std::string_view Forbidden = "\\/:*?\"<>|";
const char* const DeviceNames[] = {"con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4",
                                   "com5", "com6", "com7", "com8", "com9", "lpt1", "lpt2", "lpt3",
                                   "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool IsDeviceName(std::string_view name)
{
    std::string stem = Lower(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    return std::any_of(std::begin(DeviceNames), std::end(DeviceNames),
                       [&](const char* device) { return stem == device; });
}

// Cut to at most size bytes, never inside a UTF-8 sequence.
std::string CutUtf8(std::string_view text, std::size_t size)
{
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next = end + std::max<std::size_t>(1, platform::Utf8SequenceLength(text, end));
        if (next > size)
            break;
        end = next;
    }
    return std::string(text.substr(0, end));
}

// The name with its extension kept and its stem cut so that the suffix fits.
std::string Fitted(const std::string& name, const std::string& suffix, std::size_t room)
{
    const std::size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0 && name.size() - dot <= 16;
    const std::string extension = hasExtension ? name.substr(dot) : "";
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::size_t fixed = suffix.size() + extension.size();
    return CutUtf8(stem, room > fixed ? room - fixed : 0) + suffix + extension;
}

std::string WindowsSafe(const std::string& name)
{
    std::string safe;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        safe += byte < 0x20 || byte == 0x7f || Forbidden.find(c) != std::string_view::npos ? '_' : c;
    }
    for (std::size_t end = safe.size(); end > 0 && (safe[end - 1] == '.' || safe[end - 1] == ' '); --end)
        safe[end - 1] = '_';
    if (safe.empty())
        safe = "_";
    if (IsDeviceName(safe))
        safe.insert(0, "_");
    return safe;
}

} // namespace

std::string Utf8Name(std::string_view name)
{
    return platform::AnsiFallbackToUtf8(name);
}

std::string MemberNames::Add(std::string_view folder, std::string_view name)
{
    const std::string safe = WindowsSafe(Utf8Name(name));
    const std::size_t room = MaxMemberName > folder.size() ? MaxMemberName - folder.size() : 1;
    for (int twin = 1;; ++twin) {
        std::string member = std::string(folder) + Fitted(safe, twin == 1 ? "" : "~" + std::to_string(twin), room);
        if (taken_.insert(Lower(member)).second)
            return member;
    }
}

} // namespace k4
