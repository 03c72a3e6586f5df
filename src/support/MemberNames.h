#pragma once
// Names of the support bundle's members that every zip reader can unpack, on
// Windows too: valid UTF-8 (converted as report.xml converts), no character
// or device name that Windows refuses, no trailing dot or blank, short enough
// to unpack into a folder, and unique without regard to case.
#include <set>
#include <string>
#include <string_view>

namespace k4 {

// The longest member name, in bytes: with the folder it is unpacked into, a
// path stays below Windows's 260 characters.
inline constexpr std::size_t MaxMemberName = 160;

class MemberNames {
public:
    // The member name for a file name (any bytes) in the folder ("client-logs/").
    std::string Add(std::string_view folder, std::string_view name);

private:
    std::set<std::string> taken_; // in lower case
};

// The file name as valid UTF-8, as the manifest and report.xml give it.
std::string Utf8Name(std::string_view name);

} // namespace k4
