#include "FileAccess.h"

#include <windows.h>

#include <aclapi.h>
#include <stdexcept>

namespace k4::test {

void LetRead(const std::filesystem::path& file, Reader reader)
{
    PACL old = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring name = file.wstring();
    if (::GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old,
                                nullptr, &descriptor) != ERROR_SUCCESS)
        throw std::runtime_error("cannot read the access list of " + file.string());
    std::wstring trustee = reader == Reader::Group ? L"BUILTIN\\Users" : L"Everyone";
    EXPLICIT_ACCESSW entry{};
    ::BuildExplicitAccessWithNameW(&entry, trustee.data(), GENERIC_READ, GRANT_ACCESS, NO_INHERITANCE);
    PACL updated = nullptr;
    DWORD error = ::SetEntriesInAclW(1, &entry, old, &updated);
    if (error == ERROR_SUCCESS)
        error = ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                        updated, nullptr);
    ::LocalFree(updated);
    ::LocalFree(descriptor);
    if (error != ERROR_SUCCESS)
        throw std::runtime_error("cannot let others read " + file.string());
}

std::string OthersMayReadReason()
{
    return "Its access list lets Everyone read it; only its owner may";
}

} // namespace k4::test
