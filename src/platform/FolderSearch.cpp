#include "platform/FolderSearch.h"

#include "platform/Convert.h"

namespace k4::platform {

bool MatchesMask(std::string_view name, std::string_view mask)
{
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

std::vector<SearchRec> FindFiles(std::string_view folderAndPattern)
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
