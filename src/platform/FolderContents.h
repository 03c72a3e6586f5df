#pragma once
// A folder's entries as one listing gives them. While a ListingScope is open
// on a thread (a check run), each folder is listed there once, for the log
// searches and for finding names without regard to case alike, however often
// they look in it: a client folder of many thousand files is read once per
// run. What changes in a folder meanwhile may not be seen.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace k4::platform {

// The names are kept in one buffer: a listing of many thousand names is a
// few allocations, not one per name.
class FolderContents {
public:
    // plainFile: a regular file (on Windows: a plain file not hidden);
    // nothing where the listing does not tell (a link, or a file system that
    // gives no types), so that only those cost a file status, and only when
    // asked.
    void Add(std::string_view name, std::optional<bool> plainFile);
    std::size_t Size() const { return entries_.size(); }
    std::string_view Name(std::size_t i) const { return {names_.data() + entries_[i].Start, entries_[i].Length}; }
    std::optional<bool> PlainFile(std::size_t i) const;
    // Why the folder could not be listed: empty when it was, or when there is
    // no such folder. A folder the user may not list is not an empty one.
    const std::string& Failure() const { return failure_; }
    void SetFailure(std::string reason) { failure_ = std::move(reason); }

private:
    enum EntryKind : uint32_t { Other, Plain, NotTold };
    struct Entry {
        uint32_t Start;
        uint32_t Length : 30;
        uint32_t Kind : 2;
    };
    std::string names_;
    std::vector<Entry> entries_; // every entry but "." and "..", in the listing's order
    std::string failure_;
};

// The folder's entries (folder as on disk, "." for the current one), listed
// now or, in an open scope, at their first use there. A folder that cannot
// be read has none, and says why (Failure).
std::shared_ptr<const FolderContents> ListFolder(const std::filesystem::path& onDisk);
// The folder read from the system, as ListFolder lists it.
FolderContents ReadFolder(const std::filesystem::path& onDisk);
// For an entry whose kind the listing did not tell: whether it is a plain
// file, as FolderContents::PlainFile means it.
bool IsPlainFileIn(const std::filesystem::path& onDisk, std::string_view name);

// A folder's names without regard to ASCII case: upper-cased once into one
// buffer, then each lookup is a hash lookup. Of names that differ only in
// case, the ordinally first.
class FoldedNames {
public:
    explicit FoldedNames(std::shared_ptr<const FolderContents> contents);
    // The index points into upper_, which a move of a short text would not keep.
    FoldedNames(const FoldedNames&) = delete;
    FoldedNames& operator=(const FoldedNames&) = delete;
    std::optional<std::string_view> Find(std::string_view name) const;

private:
    std::shared_ptr<const FolderContents> contents_;
    std::string upper_;                                    // the names upper-cased, one after the other
    std::unordered_map<std::string_view, uint32_t> index_; // upper-case name (in upper_) to entry
};

// One pass over the installation on this thread; scopes opened inside it
// share it.
class ListingScope {
public:
    ListingScope();
    ~ListingScope();
    ListingScope(const ListingScope&) = delete;
    ListingScope& operator=(const ListingScope&) = delete;

private:
    bool outermost_;
};

} // namespace k4::platform
