#pragma once
// manifest.json of the support bundle: what the bundle holds and what became
// of every item the collection looked for.
#include "model/SystemFacts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace k4 {

struct ManifestEntry {
    std::string Name;                  // in the archive
    std::string Source;                // where it came from
    std::string OriginalName;          // the file's name, when the member's had to differ
    std::optional<int64_t> Size;       // of the member; none when there is no member
    std::optional<int64_t> SourceSize; // as found
    std::optional<int64_t> Modified;   // seconds since 1970, UTC
    std::string Sha256;                // of the member
    std::string Outcome; // "copied", "missing", "failed: …", "truncated: …", "redacted: …", "left out: …"
};

struct ManifestHeader {
    SystemFacts Facts;
    std::string Created; // UTC, ISO 8601 with its offset
    int64_t FileLimit = 0;
    int64_t BundleLimit = 0;
    std::string Redaction; // "complete" or "incomplete: …"
    bool Obfuscate = false;
};

std::string ManifestJson(const ManifestHeader& header, const std::vector<ManifestEntry>& entries);

// "2026-12-16T22:40:05Z"
std::string UtcTimeText(int64_t secondsSince1970);

} // namespace k4
