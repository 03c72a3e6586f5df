/*
 * Makes and checks owner-only access on Windows. OwnerOnlySecurity builds, from the current user's
 * security id, a protected descriptor that grants only that user all file rights, for use when
 * creating a file; it owns the descriptor and frees it when destroyed. OthersMayRead and
 * NotPrivateFolder both read an open handle's owner and access list through OthersMay, and they
 * return the first reason found in words, or an empty string.
 */
#include "platform/OwnerOnly_win.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

namespace k4::platform {

namespace {

// The current user's security id as text ("S-1-5-21-…"); "" when unknown.
std::wstring CurrentUserSid()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    const Handle owned(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> buffer(size);
    wchar_t* text = nullptr;
    if (!size || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) ||
        !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return {};
    // ConvertSidToStringSidW allocates the text with LocalAlloc, so it is copied and then released
    // with LocalFree.
    std::wstring sid = text;
    ::LocalFree(text);
    return sid;
}

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    return ::IsWellKnownSid(sid, type) != FALSE;
}

bool MayReadAnything(PSID sid)
{
    // The local system and the administrators may read anything, so their access is never given as
    // a reason.
    return IsWellKnown(sid, WinLocalSystemSid) || IsWellKnown(sid, WinBuiltinAdministratorsSid);
}

std::wstring SidText(PSID sid)
{
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text))
        return {};
    std::wstring result = text;
    ::LocalFree(text);
    return result;
}

// The account's name ("Everyone", "BUILTIN\\Users"), else its security id.
std::string AccountName(PSID sid)
{
    wchar_t name[256], domain[256];
    DWORD nameSize = 256, domainSize = 256;
    SID_NAME_USE use;
    // Any lookup failure, including a name or domain longer than the 256-character buffers, falls
    // back to the security id text.
    if (!::LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use))
        return Narrow(SidText(sid));
    // An account without a domain, such as Everyone, gives its bare name.
    return domainSize ? Narrow(domain) + "\\" + Narrow(name) : Narrow(name);
}

// Generic rights are included because an access entry may hold them unmapped.
constexpr ACCESS_MASK kReadRights = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;

} // namespace

OwnerOnlySecurity::OwnerOnlySecurity()
{
    const std::wstring user = CurrentUserSid();
    // P: protected, nothing inherited; FA: all file rights.
    const std::wstring sddl = L"D:P(A;;FA;;;" + user + L")";
    // An unknown user would leave the entry without a trustee, so that case fails before
    // conversion. Keeping descriptor_ null makes Get return nullptr and the destructor free
    // nothing.
    if (user.empty() ||
        !::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_, nullptr)) {
        descriptor_ = nullptr;
        failure_ = "Its owner-only access list cannot be made (" + LastErrorText() + ")";
        return;
    }
    attributes_.nLength = sizeof attributes_;
    // attributes_ points into descriptor_, which is why the class cannot be copied.
    attributes_.lpSecurityDescriptor = descriptor_;
    attributes_.bInheritHandle = FALSE;
}

OwnerOnlySecurity::~OwnerOnlySecurity()
{
    if (descriptor_)
        ::LocalFree(descriptor_);
}

namespace {

// Why someone besides the owner, the local system and the administrators may
// use the open file with any of the rights ("read", "write to"); "" when no
// one may. With ownerMustBeUser, an owner other than the current user (and
// the system or the administrators) is a reason too.
std::string OthersMay(HANDLE file, ACCESS_MASK rights, const std::string& verb, bool ownerMustBeUser)
{
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // owner and dacl point into the descriptor that GetSecurityInfo allocates, so it is freed only
    // after the last use of them.
    const DWORD error = ::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                          &owner, nullptr, &dacl, nullptr, &descriptor);
    if (error != ERROR_SUCCESS)
        return "Its access list cannot be read (" + ErrorText(error) + ")";
    std::string reason;
    const std::wstring user = CurrentUserSid();
    if (ownerMustBeUser && owner && SidText(owner) != user && !MayReadAnything(owner))
        reason = "It belongs to " + AccountName(owner);
    // A null access list grants everyone full access, unlike an empty one, which grants no one.
    if (reason.empty() && !dacl)
        reason = "It has no access list, so everyone may " + verb + " it";
    // The scan stops at the first reason found.
    for (DWORD i = 0; dacl && reason.empty() && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace))
            continue;
        const auto* header = static_cast<ACE_HEADER*>(ace);
        // Only allow entries that apply to this object count. Deny entries and inherit-only
        // entries, which reach only children, are skipped.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0)
            continue;
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        // The entry's security id is stored inline, starting at SidStart.
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        // An entry with none of the rights is skipped, as is one for the owner, the current user,
        // the system or the administrators.
        if ((allowed->Mask & rights) == 0 || (owner && ::EqualSid(sid, owner)) || SidText(sid) == user ||
            MayReadAnything(sid))
            continue;
        reason = "Its access list lets " + AccountName(sid) + " " + verb + " it";
    }
    ::LocalFree(descriptor);
    return reason;
}

// On a folder, FILE_ADD_FILE and FILE_ADD_SUBDIRECTORY let others create entries. WRITE_DAC and
// WRITE_OWNER let them grant themselves any right.
constexpr ACCESS_MASK kWriteRights =
    FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | GENERIC_WRITE | GENERIC_ALL | WRITE_DAC | WRITE_OWNER;

} // namespace

// Reading does not require the owner to be the current user; NotPrivateFolder does.
std::string OthersMayRead(HANDLE file)
{
    return OthersMay(file, kReadRights, "read", false);
}

std::string NotPrivateFolder(HANDLE folder)
{
    return OthersMay(folder, kWriteRights, "write to", true);
}

} // namespace k4::platform
