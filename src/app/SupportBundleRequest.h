#pragma once
// The support bundle as the window and k4check ask for it: the reports made
// from the last check run, the limits of the checks file and the secrets to
// remove.
#include "app/Dashboard.h"
#include "support/SupportBundle.h"

#include <string>
#include <vector>

namespace k4 {

// The service token's text, to be removed from the bundle, without its braces
// so that it is found however it was written. Read whatever the file's rights
// (a token others may read is all the more reason to keep it out); none when
// it cannot be read.
std::vector<std::string> SecretsToRedact();

// Made on the thread that owns the data sets; the bundle itself may then be
// written on another.
BundleRequest MakeBundleRequest(Dashboard& dashboard, const std::string& folder);

// Without a watcher: nothing shown, never cancelled.
class SilentBundleProgress : public IBundleProgress {
public:
    void Progress(const BundleProgress&) override {}
    bool Cancelled() override { return false; }
};

} // namespace k4
