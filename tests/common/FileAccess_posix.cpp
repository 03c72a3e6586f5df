#include "FileAccess.h"

namespace k4::test {

void LetRead(const std::filesystem::path& file, Reader reader)
{
    namespace fs = std::filesystem;
    fs::permissions(file, reader == Reader::Group ? fs::perms::group_read : fs::perms::others_read,
                    fs::perm_options::add);
}

std::string OthersMayReadReason()
{
    return "Its group or other users may read it; only its owner may (chmod 600)";
}

} // namespace k4::test
