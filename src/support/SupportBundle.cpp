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
#include "platform/Paths.h"
#include "platform/PrivateOutput.h"
#include "platform/ScratchFile.h"
#include "support/BundleManifest.h"
#include "support/FileCollection.h"
#include "support/MemberNames.h"
#include "support/Redaction.h"
#include "support/Sha256.h"

#include <archive.h>
#include <archive_entry.h>
// On Windows archive.h brings in the system header, whose DeleteFile macro
// would rename the platform layer's.
#undef DeleteFile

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
    std::string OriginalName;               // when Name had to differ from the file's
    const std::string* Generated = nullptr; // report.xml, report.html
    const CollectedItem* Collected = nullptr;
};

// Read before the cut of a large file, so that a secret that straddles the
// cut is seen whole and removed before the tail is kept.
constexpr int64_t Lookback = 64 * 1024;
// What is dropped at the start of what was read when it starts inside the
// file: it may begin with the rest of a secret whose start was not read.
constexpr std::size_t CutMargin = 4096;

// An item read for the bundle: its bytes and what happened on the way.
struct LoadedItem {
    bool Missing = false;
    std::string Content;
    std::optional<int64_t> SourceSize;
    std::optional<int64_t> Modified;
    bool StartsInside = false; // the content does not start at the source's start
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

// The last limit bytes of a client file and the lookback before them at most,
// read in pieces.
LoadedItem LoadClientFile(const CollectedItem& item, int64_t limit, Run& run)
{
    LoadedItem loaded;
    const auto file = platform::CollectedFile::Open(item.Folder, item.Name);
    if (!file) {
        loaded.Missing = true;
        return loaded;
    }
    const int64_t size = file->Size();
    const int64_t wanted = std::min(size, limit + Lookback);
    loaded.SourceSize = size;
    loaded.Modified = file->ModifiedUnixTime();
    loaded.StartsInside = wanted < size;
    loaded.Content.resize(static_cast<std::size_t>(wanted));
    std::size_t used = 0;
    while (used < loaded.Content.size()) {
        const std::size_t want = std::min(Piece, loaded.Content.size() - used);
        const std::size_t got =
            file->ReadAt(size - wanted + static_cast<int64_t>(used), loaded.Content.data() + used, want);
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
        return {false, *item.Generated, static_cast<int64_t>(item.Generated->size()), std::nullopt, false};
    }
    if (!item.Collected->StoreText)
        return LoadClientFile(*item.Collected, limits.FileBytes, run);
    const auto store = CoQTMLib::Create();
    store->Initialise(0);
    LoadedItem loaded{false, store->ReadText(item.Collected->Name), std::nullopt, std::nullopt, false};
    loaded.SourceSize = static_cast<int64_t>(loaded.Content.size());
    run.AddTotal(*loaded.SourceSize);
    run.Done(*loaded.SourceSize);
    return loaded;
}

// The secrets go first, then the content is cut to its last limit bytes, so
// that no part of a secret survives at the cut. Returns "truncated: …" or "".
std::string RedactAndCut(LoadedItem& loaded, int64_t limit, const Redactor& redactor,
                         std::vector<RedactionCount>& redactions)
{
    redactions = redactor.Filter(loaded.Content);
    std::size_t keep = loaded.Content.size();
    if (loaded.StartsInside)
        keep -= std::min(keep, CutMargin);
    keep = std::min(keep, static_cast<std::size_t>(limit));
    if (keep == loaded.Content.size())
        return "";
    loaded.Content.erase(0, loaded.Content.size() - keep);
    return "truncated: kept the last " + std::to_string(keep) + " bytes of " + std::to_string(*loaded.SourceSize);
}

std::string Outcome(const std::string& truncation, const std::vector<RedactionCount>& redactions)
{
    std::string outcome = truncation;
    for (const RedactionCount& redaction : redactions)
        outcome += (outcome.empty() ? "" : "; ") + std::string("redacted: ") + redaction.Rule + " \u00d7" +
                   std::to_string(redaction.Count);
    return outcome.empty() ? "copied" : outcome;
}

// Size and time of an item left out, as far as they are known without reading it.
void DescribeLeftOut(const BundleItem& item, ManifestEntry& entry)
{
    if (!item.Collected || item.Collected->StoreText)
        return;
    try {
        if (const auto file = platform::CollectedFile::Open(item.Collected->Folder, item.Collected->Name)) {
            entry.SourceSize = file->Size();
            entry.Modified = file->ModifiedUnixTime();
        }
    } catch (const Exception&) {
        // Left out either way; what stopped the look is no news.
    }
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
    const std::string leftOut = "left out: the bundle limit of " + MiBText(request.Limits.BundleBytes) + " was reached";
    for (std::size_t i = 0; i < items.size(); ++i) {
        const BundleItem& item = items[i];
        run.Item(static_cast<int>(i) + 1, item.Source);
        ManifestEntry entry{item.Name, item.Source, item.OriginalName, std::nullopt, std::nullopt, std::nullopt,
                            "",        ""};
        gathered.Offsets.push_back(-1);
        if (full) {
            DescribeLeftOut(item, entry);
            entry.Outcome = leftOut;
            gathered.Entries.push_back(entry);
            continue;
        }
        LoadedItem loaded;
        try {
            loaded = LoadItem(item, request.Limits, run);
        } catch (const EBundleCancelled&) {
            throw;
        } catch (const Exception& e) {
            entry.Outcome = redactor.Name("failed: " + e.Message());
        }
        entry.SourceSize = loaded.SourceSize;
        entry.Modified = loaded.Modified;
        if (loaded.Missing)
            entry.Outcome = "missing";
        if (!entry.Outcome.empty()) {
            gathered.Entries.push_back(entry);
            continue;
        }
        std::vector<RedactionCount> redactions;
        const std::string truncation = RedactAndCut(loaded, request.Limits.FileBytes, redactor, redactions);
        if (used + static_cast<int64_t>(loaded.Content.size()) > request.Limits.BundleBytes) {
            full = true;
            entry.Outcome = leftOut;
            gathered.Entries.push_back(entry);
            continue;
        }
        entry.Outcome = Outcome(truncation, redactions);
        entry.Size = static_cast<int64_t>(loaded.Content.size());
        entry.Sha256 = Sha256::Of(loaded.Content);
        gathered.Offsets.back() = scratch.Size();
        scratch.Append(loaded.Content);
        used += *entry.Size;
        gathered.Entries.push_back(entry);
    }
    return gathered;
}

using ArchivePtr = std::unique_ptr<archive, decltype(&archive_write_free)>;

// The zip stream goes to the file and into the digest. Nothing is thrown
// through libarchive (it is C): a failed write is kept and raised after it.
struct ZipOutput {
    platform::NewPrivateFile* File;
    Sha256* Digest;
    std::exception_ptr Error;
};

la_ssize_t WriteZip(archive* zip, void* data, const void* buffer, size_t length)
{
    auto* out = static_cast<ZipOutput*>(data);
    const std::string_view piece(static_cast<const char*>(buffer), length);
    try {
        out->File->Write(piece);
    } catch (...) {
        out->Error = std::current_exception();
        archive_set_error(zip, EIO, "The write failed");
        return -1;
    }
    out->Digest->Update(piece);
    return static_cast<la_ssize_t>(length);
}

[[noreturn]] void ZipFailed(const std::string& path, archive* zip, const ZipOutput& output)
{
    if (output.Error)
        std::rethrow_exception(output.Error);
    const char* reason = archive_error_string(zip);
    throw EInOutError("Cannot write the support bundle \"" + path + "\". " + (reason ? reason : "Unknown error"));
}

class ZipWriter {
public:
    ZipWriter(std::string path, ZipOutput& output)
        : path_(std::move(path)), output_(output), zip_(archive_write_new(), &archive_write_free)
    {
        // Names are UTF-8 and flagged so (bit 11), for every reader.
        if (!zip_ || archive_write_set_format_zip(zip_.get()) != ARCHIVE_OK ||
            archive_write_set_option(zip_.get(), "zip", "hdrcharset", "UTF-8") != ARCHIVE_OK ||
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
    [[noreturn]] void Fail() { ZipFailed(path_, zip_.get(), output_); }
    std::string path_;
    const ZipOutput& output_;
    ArchivePtr zip_;
};

// Member names that every reader can unpack, the secrets masked as in the
// manifest; the file's own name (masked too) beside one that had to change.
std::vector<BundleItem> BundleItems(const BundleRequest& request, const std::vector<CollectedItem>& collected,
                                    const Redactor& redactor)
{
    std::vector<BundleItem> items = {{"report.xml", "generated report.xml", "", &request.ReportXml, nullptr},
                                     {"report.html", "generated report.html", "", &request.ReportHtml, nullptr}};
    for (const auto& [name, text] : request.ExtraTexts)
        items.push_back({name, "generated " + name, "", &text, nullptr});
    MemberNames names;
    for (const BundleItem& item : items)
        names.Add("", item.Name);
    for (const CollectedItem& item : collected) {
        const std::size_t slash = item.BundleName.find('/');
        const std::string folder = item.BundleName.substr(0, slash + 1);
        const std::string original = Utf8Name(redactor.Name(item.BundleName.substr(slash + 1)));
        const std::string member = names.Add(folder, original);
        items.push_back(
            {member, redactor.Name(item.Source()), member == folder + original ? "" : original, nullptr, &item});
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
                total += std::min(*size, limits.FileBytes + Lookback);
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

// The bundle's name, up to its counter and extension.
std::string BundleStem(const SystemFacts& facts)
{
    return "K4Support-" + SafeNamePart(facts.FPracticeCode) + "-" + SafeNamePart(facts.FComputerName) + "-" +
           FormatDateTime("yyyymmdd-hhnnss", platform::Now());
}

// Names the complete bundle with the first of its names that nothing holds.
std::string Publish(platform::NewPrivateFile& zip, const SystemFacts& facts)
{
    const std::string stem = BundleStem(facts);
    for (int count = 1; count < 1000; ++count) {
        std::string name = stem + (count == 1 ? "" : "-" + std::to_string(count)) + ".zip";
        if (zip.Publish(name))
            return name;
    }
    throw EInOutError("Cannot name the support bundle: every name from " + stem + ".zip on is taken");
}

// A file beside the bundle, new; returns its path.
std::string PublishBeside(const std::string& folder, const std::string& name, const std::string& text)
{
    std::string path = FormatPath("%s\\%s", {folder, name});
    platform::NewPrivateFile file(folder);
    file.Write(text);
    if (!file.Publish(name))
        throw EInOutError("Cannot write \"" + path +
                          "\". Something of that name is there already; it was left as it is");
    return path;
}

std::string PseudonymsText(const std::vector<std::pair<std::string, std::string>>& pseudonyms)
{
    std::string text = "# The pseudonyms of the support bundle beside this file and the names they stand for.\n"
                       "# Keep it here; do not send it with the bundle.\n";
    for (const auto& [name, pseudonym] : pseudonyms)
        text.append(pseudonym).append("\t").append(name).append("\n");
    return text;
}

// The facts as the bundle shows them: obfuscated when asked.
SystemFacts Shown(SystemFacts facts, const Redactor& redactor)
{
    for (std::string* fact : {&facts.FPracticeCode, &facts.FComputerName, &facts.FUserName})
        *fact = redactor.Name(*fact);
    return facts;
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
    return BundleStem(facts) + ".zip";
}

BundleResult WriteSupportBundle(const BundleRequest& request, IBundleProgress& progress)
{
    const Redactor redactor(request.Redaction);
    std::vector<CollectedItem> collected = CollectionItems();
    collected.insert(collected.end(), request.ExtraFiles.begin(), request.ExtraFiles.end());
    const SystemFacts facts = Shown(request.Facts, redactor);
    const std::vector<BundleItem> items = BundleItems(request, collected, redactor);
    Run run(progress, static_cast<int>(items.size()));
    run.AddTotal(static_cast<int64_t>(request.ReportXml.size() + request.ReportHtml.size()) +
                 ExpectedBytes(items, request.Limits));
    platform::ScratchFile scratch(request.Folder);
    const Gathered gathered = Gather(request, items, redactor, scratch, run);

    const std::string redaction = request.RedactionGap.empty() ? RedactionComplete : request.RedactionGap;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const std::string manifest =
        ManifestJson({facts, UtcTimeText(now), request.Limits.FileBytes, request.Limits.BundleBytes, redaction,
                      !request.Redaction.Pseudonyms.empty()},
                     gathered.Entries);
    run.AddTotal(scratch.Size());
    Sha256 digest;
    platform::NewPrivateFile zipFile(request.Folder);
    ZipOutput output{&zipFile, &digest, nullptr};
    ZipWriter zip(request.Folder, output);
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
    const std::string name = Publish(zipFile, facts);
    BundleResult result{FormatPath("%s\\%s", {request.Folder, name}), digest.HexDigest(), redaction, ""};
    std::vector<std::string> written = {result.Path};
    try {
        // sha256sum -c reads "<digest>  <name>" and looks for the name beside it.
        written.push_back(PublishBeside(request.Folder, name + ".sha256", result.Sha256 + "  " + name + "\n"));
        if (!request.Redaction.Pseudonyms.empty()) {
            result.PseudonymsPath =
                PublishBeside(request.Folder, name + ".pseudonyms.txt", PseudonymsText(request.Redaction.Pseudonyms));
            written.push_back(result.PseudonymsPath);
        }
    } catch (...) {
        for (const std::string& path : written)
            platform::DeleteFile(path); // a bundle without its checksum is no bundle
        throw;
    }
    return result;
}

} // namespace k4
