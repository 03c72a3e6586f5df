#pragma once
// The support bundle as the window and k4check ask for it: the reports made
// from the last check run, the limits of the checks file and the secrets to
// remove.
#include "app/Dashboard.h"
#include "support/SupportBundle.h"

#include <string>
#include <vector>

namespace k4 {

// The service token, to be removed from the bundle: read as the upload reads
// it (ParseServiceToken), whatever the file's rights (a token others may read
// is all the more reason to keep it out), and kept without its braces so that
// it is found however it was written. When the file exists but cannot be
// read, the gap says so, and every GUID but the known job file ids is removed
// instead, since the token is one.
struct TokenRedaction {
    RedactionSecrets Secrets;
    std::string Gap; // "incomplete: …" or empty
};
TokenRedaction TokenToRedact(const std::vector<std::string>& knownJobIds);

// Made on the thread that owns the data sets; the bundle itself may then be
// written on another. Obfuscated: the practice code, computer and user names
// replaced by pseudonyms throughout.
BundleRequest MakeBundleRequest(Dashboard& dashboard, const std::string& folder, bool obfuscate = false);

// Without a watcher: nothing shown, never cancelled.
class SilentBundleProgress : public IBundleProgress {
public:
    void Progress(const BundleProgress&) override {}
    bool Cancelled() override { return false; }
};

} // namespace k4
