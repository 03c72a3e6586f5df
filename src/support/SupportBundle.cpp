#include "support/SupportBundle.h"

#include "framework/QTMLib.h"
#include "platform/Clock.h"
#include "platform/CollectedFile.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/FileContent.h"
#include "platform/FolderSearch.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/ScratchFile.h"
#include "support/BundleManifest.h"
#include "support/FileCollection.h"
#include "support/Redaction.h"
#include "support/Sha256.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <memory>

namespace k4 {

namespace {

constexpr int64_t MiB = 1024 * 1024;
constexpr std::size_t Piece = 1 << 20; // read, packed and checked for a cancel in pieces of this size

std::string MiBText(int64_t bytes)
{
    return std::to_string(bytes / MiB) + " MiB";
}

// What the bundle is made of, in its order after the manifest.
struct BundleItem {
    std::string Name;
    std::string Source;
    const std::string* Generated = nullptr; // report.xml, report.html
    const CollectedItem* Collected = nullptr;
};

// An item read for the bundle: its kept bytes and what happened on the way.
struct LoadedItem {
    bool Missing = false;
    std::string Content;
    std::optional<int64_t> SourceSize;
    std::optional<int64_t> Modified;
    std::string Truncation; // "truncated: …" or empty
};

// Watches progress and the cancel button for one run.
class Run {
public:
    Run(IBundleProgress& progress, int items) : progress_(progress) { state_.Items = items; }
    void Item(int item, const std::string& file)
    {
        state_.Item = item;
        state_.File = file;
        Report();
    }
    void AddTotal(int64_t bytes) { state_.TotalBytes += bytes; }
    void Done(int64_t bytes)
    {
        state_.Bytes += bytes;
        state_.TotalBytes = std::max(state_.TotalBytes, state_.Bytes);
        Report();
    }
    void CheckCancel()
    {
        if (progress_.Cancelled())
            throw EBundleCancelled("Saving the support bundle was cancelled; no bundle was written");
    }

private:
    void Report()
    {
        progress_.Progress(state_);
        CheckCancel();
    }
    IBundleProgress& progress_;
    BundleProgress state_;
};

// The last limit bytes of a client file at most, read in pieces.
LoadedItem LoadClientFile(const CollectedItem& item, int64_t limit, Run& run)
{
    LoadedItem loaded;
    const auto file = platform::CollectedFile::Open(item.Folder, item.Name);
    if (!file) {
        loaded.Missing = true;
        return loaded;
    }
    const int64_t size = file->Size();
    const int64_t kept = std::min(size, limit);
    loaded.SourceSize = size;
    loaded.Modified = file->ModifiedUnixTime();
    if (kept < size)
        loaded.Truncation = "truncated: kept the last " + std::to_string(kept) + " bytes of " + std::to_string(size);
    loaded.Content.resize(static_cast<std::size_t>(kept));
    std::size_t used = 0;
    while (used < loaded.Content.size()) {
        const std::size_t want = std::min(Piece, loaded.Content.size() - used);
        const std::size_t got =
            file->ReadAt(size - kept + static_cast<int64_t>(used), loaded.Content.data() + used, want);
        used += got;
        run.Done(static_cast<int64_t>(got));
        if (got < want)
            break; // it shrank while being read
    }
    loaded.Content.resize(used);
    return loaded;
}

LoadedItem LoadItem(const BundleItem& item, const BundleLimits& limits, Run& run)
{
    if (item.Generated) {
        run.Done(static_cast<int64_t>(item.Generated->size()));
        return {false, *item.Generated, static_cast<int64_t>(item.Generated->size()), std::nullopt, ""};
    }
    if (!item.Collected->StoreText)
        return LoadClientFile(*item.Collected, limits.FileBytes, run);
    const auto store = CoQTMLib::Create();
    store->Initialise(0);
    LoadedItem loaded{false, store->ReadText(item.Collected->Name), std::nullopt, std::nullopt, ""};
    loaded.SourceSize = static_cast<int64_t>(loaded.Content.size());
    run.AddTotal(*loaded.SourceSize);
    run.Done(*loaded.SourceSize);
    if (loaded.Content.size() > static_cast<std::size_t>(limits.FileBytes)) {
        loaded.Truncation = "truncated: kept the last " + std::to_string(limits.FileBytes) + " bytes of " +
                            std::to_string(loaded.Content.size());
        loaded.Content.erase(0, loaded.Content.size() - static_cast<std::size_t>(limits.FileBytes));
    }
    return loaded;
}

std::string Outcome(const LoadedItem& loaded, const std::vector<RedactionCount>& redactions)
{
    std::string outcome = loaded.Truncation;
    for (const RedactionCount& redaction : redactions)
        outcome += (outcome.empty() ? "" : "; ") + std::string("redacted: ") + redaction.Rule + " \u00d7" +
                   std::to_string(redaction.Count);
    return outcome.empty() ? "copied" : outcome;
}

// The items, read, filtered and kept in the scratch file one after another.
struct Gathered {
    std::vector<ManifestEntry> Entries;
    std::vector<int64_t> Offsets; // in the scratch file, of the entries with a member
};

Gathered Gather(const BundleRequest& request, const std::vector<BundleItem>& items, const Redactor& redactor,
                platform::ScratchFile& scratch, Run& run)
{
    Gathered gathered;
    int64_t used = 0;
    bool full = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const BundleItem& item = items[i];
        run.Item(static_cast<int>(i) + 1, item.Source);
        ManifestEntry entry{item.Name, item.Source, std::nullopt, std::nullopt, std::nullopt, "", ""};
        const std::string leftOut =
            "left out: the bundle limit of " + MiBText(request.Limits.BundleBytes) + " was reached";
        if (full) {
            entry.Outcome = leftOut;
            gathered.Entries.push_back(entry);
            gathered.Offsets.push_back(-1);
            continue;
        }
        LoadedItem loaded;
        try {
            loaded = LoadItem(item, request.Limits, run);
        } catch (const EBundleCancelled&) {
            throw;
        } catch (const Exception& e) {
            entry.Outcome = "failed: " + e.Message();
        }
        entry.SourceSize = loaded.SourceSize;
        entry.Modified = loaded.Modified;
        if (loaded.Missing)
            entry.Outcome = "missing";
        else if (entry.Outcome.empty() &&
                 used + static_cast<int64_t>(loaded.Content.size()) > request.Limits.BundleBytes) {
            full = true;
            entry.Outcome = leftOut;
        }
        if (!entry.Outcome.empty()) {
            gathered.Entries.push_back(entry);
            gathered.Offsets.push_back(-1);
            continue;
        }
        const std::vector<RedactionCount> redactions = redactor.Filter(loaded.Content);
        entry.Outcome = Outcome(loaded, redactions);
        entry.Size = static_cast<int64_t>(loaded.Content.size());
        entry.Sha256 = Sha256::Of(loaded.Content);
        gathered.Offsets.push_back(scratch.Size());
        scratch.Append(loaded.Content);
        used += *entry.Size;
        gathered.Entries.push_back(entry);
    }
    return gathered;
}

using ArchivePtr = std::unique_ptr<archive, decltype(&archive_write_free)>;

// The zip stream goes to the sink and into the digest; never throws (libarchive
// is C).
struct ZipOutput {
    const platform::ContentSink* Sink;
    Sha256* Digest;
};

la_ssize_t WriteZip(archive*, void* data, const void* buffer, size_t length)
{
    auto* out = static_cast<ZipOutput*>(data);
    const std::string_view piece(static_cast<const char*>(buffer), length);
    (*out->Sink)(piece);
    out->Digest->Update(piece);
    return static_cast<la_ssize_t>(length);
}

[[noreturn]] void ZipFailed(const std::string& path, archive* zip)
{
    const char* reason = archive_error_string(zip);
    throw EInOutError("Cannot write the support bundle \"" + path + "\". " + (reason ? reason : "Unknown error"));
}

class ZipWriter {
public:
    ZipWriter(std::string path, ZipOutput& output)
        : path_(std::move(path)), zip_(archive_write_new(), &archive_write_free)
    {
        if (!zip_ || archive_write_set_format_zip(zip_.get()) != ARCHIVE_OK ||
            archive_write_zip_set_compression_deflate(zip_.get()) != ARCHIVE_OK ||
            archive_write_set_bytes_in_last_block(zip_.get(), 1) != ARCHIVE_OK ||
            archive_write_open2(zip_.get(), &output, nullptr, &WriteZip, nullptr, nullptr) != ARCHIVE_OK)
            Fail();
    }
    void Begin(const std::string& name, int64_t size, int64_t modified)
    {
        const std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                                  &archive_entry_free);
        archive_entry_set_pathname_utf8(entry.get(), name.c_str());
        archive_entry_set_size(entry.get(), size);
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_mtime(entry.get(), modified, 0);
        if (archive_write_header(zip_.get(), entry.get()) != ARCHIVE_OK)
            Fail();
    }
    void Data(std::string_view bytes)
    {
        if (!bytes.empty() && archive_write_data(zip_.get(), bytes.data(), bytes.size()) < 0)
            Fail();
    }
    void Close()
    {
        if (archive_write_close(zip_.get()) != ARCHIVE_OK)
            Fail();
    }

private:
    [[noreturn]] void Fail() { ZipFailed(path_, zip_.get()); }
    std::string path_;
    ArchivePtr zip_;
};

// A name from the installation as a zip member's: valid UTF-8, no folder
// separators of its own.
std::string MemberName(const std::string& folder, std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '_');
    return folder + name;
}

std::vector<BundleItem> BundleItems(const BundleRequest& request, const std::vector<CollectedItem>& collected)
{
    std::vector<BundleItem> items = {{"report.xml", "generated report.xml", &request.ReportXml, nullptr},
                                     {"report.html", "generated report.html", &request.ReportHtml, nullptr}};
    for (const CollectedItem& item : collected) {
        const std::size_t slash = item.BundleName.find('/');
        items.push_back({MemberName(item.BundleName.substr(0, slash + 1), item.BundleName.substr(slash + 1)),
                         item.Source(), nullptr, &item});
    }
    return items;
}

// What will be read, for the progress: the sizes known before reading.
int64_t ExpectedBytes(const std::vector<BundleItem>& items, const BundleLimits& limits)
{
    int64_t total = 0;
    for (const BundleItem& item : items) {
        if (item.Collected && !item.Collected->StoreText) {
            if (const auto size = platform::FileSizeOf(item.Collected->Folder + "\\" + item.Collected->Name))
                total += std::min(*size, limits.FileBytes);
        }
    }
    return total;
}

std::string SafeNamePart(std::string text)
{
    for (char& c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '-' && c != '_' && c != '.')
            c = '_';
    }
    return text.empty() ? "unknown" : text;
}

} // namespace

BundleLimits ReadBundleLimits(const std::string& checksFile)
{
    BundleLimits limits;
    const platform::IniFile ini(checksFile);
    auto read = [&](const char* key, int64_t& bytes) {
        const int32_t megabytes = ini.ReadInteger(BundleSection, key, 0);
        if (megabytes > 0)
            bytes = megabytes * MiB;
    };
    read(FileLimitKey, limits.FileBytes);
    read(BundleLimitKey, limits.BundleBytes);
    return limits;
}

std::string BundleFileName(const SystemFacts& facts)
{
    return "K4Support-" + SafeNamePart(facts.FPracticeCode) + "-" + SafeNamePart(facts.FComputerName) + "-" +
           FormatDateTime("yyyymmdd-hhnnss", platform::Now()) + ".zip";
}

BundleResult WriteSupportBundle(const BundleRequest& request, IBundleProgress& progress)
{
    const std::vector<CollectedItem> collected = CollectionItems();
    const std::vector<BundleItem> items = BundleItems(request, collected);
    Run run(progress, static_cast<int>(items.size()));
    run.AddTotal(static_cast<int64_t>(request.ReportXml.size() + request.ReportHtml.size()) +
                 ExpectedBytes(items, request.Limits));
    const Redactor redactor(request.Secrets);
    platform::ScratchFile scratch(request.Folder);
    const Gathered gathered = Gather(request, items, redactor, scratch, run);

    std::string manifest = ManifestJson({request.Facts, FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", platform::Now()),
                                         request.Limits.FileBytes, request.Limits.BundleBytes},
                                        gathered.Entries);
    redactor.Filter(manifest); // a file named with the token's text
    const std::string name = BundleFileName(request.Facts);
    const std::string path = FormatPath("%s\\%s", {request.Folder, name});
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    run.AddTotal(scratch.Size());
    Sha256 digest;
    platform::WritePrivateFileAtomically(path, [&](const platform::ContentSink& sink) {
        ZipOutput output{&sink, &digest};
        ZipWriter zip(path, output);
        zip.Begin("manifest.json", static_cast<int64_t>(manifest.size()), now);
        zip.Data(manifest);
        std::string buffer(Piece, '\0');
        for (std::size_t i = 0; i < items.size(); ++i) {
            const ManifestEntry& entry = gathered.Entries[i];
            if (gathered.Offsets[i] < 0)
                continue;
            run.Item(static_cast<int>(i) + 1, entry.Name);
            zip.Begin(entry.Name, *entry.Size, entry.Modified.value_or(now));
            for (int64_t done = 0; done < *entry.Size;) {
                const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(Piece, *entry.Size - done));
                const std::size_t got = scratch.ReadAt(gathered.Offsets[i] + done, buffer.data(), want);
                zip.Data(std::string_view(buffer.data(), got));
                done += static_cast<int64_t>(got);
                run.Done(static_cast<int64_t>(got));
                if (got < want)
                    throw EInOutError("The support bundle's temporary file ended early");
            }
        }
        zip.Close();
    });
    BundleResult result{path, digest.HexDigest()};
    // sha256sum -c reads "<digest>  <name>" and looks for the name beside it.
    WriteTextFile(result.Sha256 + "  " + name + "\n", path + ".sha256");
    return result;
}

} // namespace k4
