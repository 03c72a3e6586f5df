#pragma once
// The support bundle: one zip archive per "Save files" that a support desk can
// trust. manifest.json comes first and names every item, where it came from,
// its size, time, SHA-256 and what happened to it; then report.xml,
// report.html and the collected files (store/, queue/, client-logs/), each
// text with its secrets removed. Beside it <name>.zip.sha256 for sha256sum -c.
// The archive is written as a file of its own, unnamed until complete, and
// then given a name that nothing holds yet: a failed or cancelled run leaves
// no bundle, and nothing in the folder (a link planted at the name) is ever
// replaced or followed.
#include "framework/QTXExceptions.h"
#include "model/SystemFacts.h"
#include "support/FileCollection.h"
#include "support/Redaction.h"

#include <cstdint>
#include <string>
#include <vector>

namespace k4 {

K4_DECLARE_EXCEPTION(EBundleCancelled, EQTXException)

// Section and keys of the checks file (K4Support.INI) that set the limits.
inline constexpr char BundleSection[] = "SupportBundle";
inline constexpr char FileLimitKey[] = "FileLimitMB";
inline constexpr char BundleLimitKey[] = "BundleLimitMB";

struct BundleLimits {
    int64_t FileBytes = 25 * 1024 * 1024;    // a larger file keeps its tail
    int64_t BundleBytes = 250 * 1024 * 1024; // later items are left out
};

// The limits set in the checks file; a missing or unusable value keeps its
// default.
BundleLimits ReadBundleLimits(const std::string& checksFile);

struct BundleProgress {
    int Item = 0; // 1-based
    int Items = 0;
    std::string File; // the one now being read or packed
    int64_t Bytes = 0;
    int64_t TotalBytes = 0;
};

// What the bundle tells its watcher; called on the thread that writes it.
class IBundleProgress {
public:
    virtual ~IBundleProgress() = default;
    virtual void Progress(const BundleProgress& progress) = 0;
    // Polled often; true stops the bundle at once, EBundleCancelled.
    virtual bool Cancelled() = 0;
};

struct BundleRequest {
    std::string Folder; // where the bundle goes
    SystemFacts Facts;
    std::string ReportXml; // made from the data sets on the thread that owns them
    std::string ReportHtml;
    RedactionSecrets Redaction; // with pseudonyms when the bundle is obfuscated
    std::string RedactionGap;   // "incomplete: …" when the token could not be read
    // Beside the installation's files: the settings files, the checks file and
    // the dashboard's log (their BundleName "settings/…", "dashboard/…"), and
    // texts made for the bundle (listings, facts) by member name.
    std::vector<CollectedItem> ExtraFiles;
    std::vector<std::pair<std::string, std::string>> ExtraTexts;
    BundleLimits Limits;
};

// The manifest's and the result's word on redaction when nothing was missing.
inline constexpr char RedactionComplete[] = "complete";

struct BundleResult {
    std::string Path;
    std::string Sha256;
    std::string Redaction; // RedactionComplete or "incomplete: …"
    // When obfuscated: the pseudonyms and the names they stand for, beside the
    // bundle and never in it.
    std::string PseudonymsPath;
};

// The bundle's file name: K4Support-<practice code>-<computer>-<yyyymmdd-hhmmss>.zip,
// with what would not do in a file name replaced by '_'. When that name is
// taken, the run uses the first free one of …-<yyyymmdd-hhmmss>-2.zip, -3, ….
std::string BundleFileName(const SystemFacts& facts);

// Writes the bundle and its checksum file (and, obfuscated, the pseudonyms'
// file <name>.zip.pseudonyms.txt), all new. EBundleCancelled when the
// watcher cancels; EInOutError when the folder cannot be written or the
// checksum file's name is taken. Either way no bundle is left behind.
BundleResult WriteSupportBundle(const BundleRequest& request, IBundleProgress& progress);

} // namespace k4
