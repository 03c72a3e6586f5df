#pragma once
// The support bundle: one zip archive per "Save files" that a support desk can
// trust. manifest.json comes first and names every item, where it came from,
// its size, time, SHA-256 and what happened to it; then report.xml,
// report.html and the collected files (store/, queue/, client-logs/), each
// text with its secrets removed. Beside it <name>.zip.sha256 for sha256sum -c.
// The archive is written under a temporary name and renamed when complete, so
// a failed or cancelled run leaves no bundle.
#include "framework/QTXExceptions.h"
#include "model/SystemFacts.h"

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
    std::vector<std::string> Secrets; // their text is removed from every item
    BundleLimits Limits;
};

struct BundleResult {
    std::string Path;
    std::string Sha256;
};

// The bundle's file name: K4Support-<practice code>-<computer>-<yyyymmdd-hhmmss>.zip,
// with what would not do in a file name replaced by '_'.
std::string BundleFileName(const SystemFacts& facts);

// Writes the bundle and its checksum file. EBundleCancelled when the watcher
// cancels; EInOutError when the folder cannot be written. Either way no
// bundle is left behind.
BundleResult WriteSupportBundle(const BundleRequest& request, IBundleProgress& progress);

} // namespace k4
