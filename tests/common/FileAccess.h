#pragma once
// Who may read a test's file, in each system's own terms: a secret's file
// written for its owner alone, and then opened to other readers.
#include <filesystem>
#include <string>
#include <string_view>

namespace k4::test {

// Writes the file (its folder must exist) so that only its owner may read it,
// as the system writes its own secrets.
void WriteOwnerOnly(const std::filesystem::path& file, std::string_view content);

enum class Reader { Group, Others };
// Lets more readers read the file: POSIX the mode's group or others read bit,
// Windows an entry of its access list for the Users group or Everyone.
void LetRead(const std::filesystem::path& file, Reader reader);

// Why the system refuses a secret's file that Others may read, as its message says.
std::string OthersMayReadReason();

} // namespace k4::test
