#include "platform/FolderSearch.h"

#include "platform/Convert.h"
#include "platform/Paths.h"

#include <algorithm>
#include <optional>

namespace k4::platform {

namespace {

// "*.log": the usual mask is a plain ASCII ending (here ".log"), which a log
// folder of many thousand names tests once per name. An ASCII byte always
// starts a character, so comparing the last bytes is the same as matching
// character by character.
std::optional<std::string_view> AsciiEnding(std::string_view mask)
{
    const bool plain = mask.size() > 1 && mask[0] == '*' && std::all_of(mask.begin() + 1, mask.end(), [](char c) {
                           return static_cast<unsigned char>(c) < 0x80 && c != '*' && c != '?';
                       });
    return plain ? std::optional<std::string_view>(mask.substr(1)) : std::nullopt;
}

bool EndsWith(std::string_view name, std::string_view ending)
{
    return name.size() >= ending.size() && SameTextAscii(name.substr(name.size() - ending.size()), ending);
}

// Names in byte order. The names of one search share a beginning
// ("K4Client_2024-1", "component"): each is compared first by the eight
// bytes after what they all share, as one number (a name that ends there
// padded with zero bytes, which no name holds), and as a whole only where
// those agree.
void SortNames(std::vector<std::string_view>& names)
{
    if (names.empty())
        return;
    const std::string_view first = names.front();
    std::size_t shared = first.size();
    for (const std::string_view name : names) {
        const std::string_view start = name.substr(0, shared);
        shared =
            static_cast<std::size_t>(std::mismatch(start.begin(), start.end(), first.begin()).first - start.begin());
    }
    struct Keyed {
        uint64_t Key;
        std::string_view Name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (const std::string_view name : names) {
        uint64_t key = 0;
        for (std::size_t i = shared; i < shared + sizeof key; ++i)
            key = key << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
        keyed.push_back({key, name});
    }
    std::sort(keyed.begin(), keyed.end(),
              [](const Keyed& a, const Keyed& b) { return a.Key != b.Key ? a.Key < b.Key : a.Name < b.Name; });
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = keyed[i].Name;
}

} // namespace

bool MatchesMask(std::string_view name, std::string_view mask)
{
    if (const std::optional<std::string_view> ending = AsciiEnding(mask))
        return EndsWith(name, *ending);
    // Greedy match that backtracks to the last '*' seen.
    std::size_t n = 0, m = 0;
    std::size_t starMask = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        const std::size_t length = Utf8SequenceLength(name, n);
        if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && mask[m] == '?') {
            ++m;
            n += length;
        } else if (m < mask.size() && mask.size() - m >= length &&
                   SameTextAscii(name.substr(n, length), mask.substr(m, length))) {
            m += length;
            n += length;
        } else if (starMask != std::string_view::npos) {
            m = starMask + 1;
            n = starName += Utf8SequenceLength(name, starName);
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

FolderListing::FolderListing(std::string_view folder)
{
    const std::filesystem::path onDisk = folder.empty() ? std::filesystem::path(".") : ResolvePath(folder);
    contents_ = ListFolder(onDisk);
    for (uint32_t i = 0; i < contents_->Size(); ++i) {
        const std::string_view name = contents_->Name(i);
        const std::optional<bool> plain = contents_->PlainFile(i);
        if (name.front() != '.' && (plain ? *plain : IsPlainFileIn(onDisk, name)))
            files_.push_back(i);
    }
}

std::vector<std::string_view> FolderListing::Matches(std::string_view pattern) const
{
    // The mask is read once, not once per name.
    const std::optional<std::string_view> ending = AsciiEnding(pattern);
    std::vector<std::string_view> found;
    for (const uint32_t file : files_) {
        const std::string_view name = contents_->Name(file);
        if (ending ? EndsWith(name, *ending) : MatchesMask(name, pattern))
            found.push_back(name);
    }
    SortNames(found);
    return found;
}

std::vector<std::string> FolderListing::Find(std::string_view pattern) const
{
    const std::vector<std::string_view> matches = Matches(pattern);
    return {matches.begin(), matches.end()};
}

std::vector<std::string> FindFiles(std::string_view folderAndPattern)
{
    const std::size_t separator = folderAndPattern.find_last_of("\\/");
    std::string_view folder, pattern = folderAndPattern;
    if (separator != std::string_view::npos) {
        folder = folderAndPattern.substr(0, separator == 0 ? 1 : separator);
        pattern = folderAndPattern.substr(separator + 1);
    }
    return FolderListing(folder).Find(pattern);
}

} // namespace k4::platform
