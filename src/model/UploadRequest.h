#pragma once
// One file for the foreground upload and where it goes: a value, so that two
// of its texts cannot change places unnoticed on the way to the worker.
#include <string>

namespace k4 {

struct UploadRequest {
    std::string PracticeCode;
    std::string File; // the file chosen, as the user or the rule names it
    std::string FriendlyName;
    std::string TargetKey;
    std::string TargetURL;

    bool operator==(const UploadRequest&) const = default;
};

} // namespace k4
