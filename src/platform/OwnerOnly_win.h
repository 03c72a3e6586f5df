#pragma once
// The Windows meaning of "readable by its owner only": the file's access list
// (DACL) lets no one else read it.
#include "platform/Win32_win.h"

#include <string>

namespace k4::platform {

// Security for a new file: an access list of its own (nothing inherited from
// the folder) that lets the current user, and no one else, use it.
class OwnerOnlySecurity {
public:
    OwnerOnlySecurity();
    ~OwnerOnlySecurity();
    OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
    OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;
    // Nothing when the security could not be made (the reason then in Failure).
    SECURITY_ATTRIBUTES* Get() { return descriptor_ ? &attributes_ : nullptr; }
    const std::string& Failure() const { return failure_; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
    std::string failure_;
};

// Why someone besides the file's owner may read the open file (the local
// system and the administrators, who may read anything, aside); "" when no
// one may.
std::string OthersMayRead(HANDLE file);
// Why the open folder is not the current user's alone: another owner, or an
// access list that lets someone else write to it; "" when it is.
std::string NotPrivateFolder(HANDLE folder);

} // namespace k4::platform
