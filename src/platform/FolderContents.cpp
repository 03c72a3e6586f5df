/*
 * Reads folders into FolderContents and keeps them in a per-thread map while a ListingScope is
 * open, so each path on disk is read once in that scope. FoldedNames builds a case-blind index
 * over one such listing. The outermost ListingScope creates the map and its destructor drops it,
 * so listings shared out of it stay alive only through their shared pointers.
 */
#include "platform/FolderContents.h"

#include "platform/Convert.h"

#include <map>

namespace k4::platform {

namespace {

using Listings = std::map<std::filesystem::path, std::shared_ptr<const FolderContents>>;

// The listings of the scope open on this thread; none when no scope is.
thread_local std::unique_ptr<Listings> scopeListings;

} // namespace

void FolderContents::Add(std::string_view name, std::optional<bool> plainFile)
{
    // Nothing maps to NotTold, true to Plain, false to Other.
    const EntryKind kind = plainFile ? (*plainFile ? Plain : Other) : NotTold;
    // Start is the buffer's length before this name is appended: adding "a.log" then "b" gives
    // entries (0,5) and (5,1), which Name slices back out of names_.
    entries_.push_back({static_cast<uint32_t>(names_.size()), static_cast<uint32_t>(name.size()), kind});
    names_ += name;
}

std::optional<bool> FolderContents::PlainFile(std::size_t i) const
{
    if (entries_[i].Kind == NotTold)
        return std::nullopt;
    return entries_[i].Kind == Plain;
}

std::shared_ptr<const FolderContents> ListFolder(const std::filesystem::path& onDisk)
{
    if (!scopeListings)
        return std::make_shared<const FolderContents>(ReadFolder(onDisk));
    // operator[] inserts an empty pointer the first time a path is asked for, so the folder is
    // read then and handed out again on every later call in the scope.
    auto& listed = (*scopeListings)[onDisk];
    if (!listed)
        listed = std::make_shared<const FolderContents>(ReadFolder(onDisk));
    return listed;
}

FoldedNames::FoldedNames(std::shared_ptr<const FolderContents> contents) : contents_(std::move(contents))
{
    const auto count = static_cast<uint32_t>(contents_->Size());
    for (uint32_t i = 0; i < count; ++i)
        upper_ += contents_->Name(i);
    for (char& c : upper_)
        c = UpperCaseAscii(c);
    // upper_ is whole before the first view into it is taken.
    index_.reserve(count);
    std::size_t start = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string_view name = contents_->Name(i);
        // Names equal once upper-cased share one key: for "readme" and "README" the entry stays on
        // "README", since 'R' sorts before 'r'.
        const auto [entry, added] = index_.try_emplace(std::string_view(upper_).substr(start, name.size()), i);
        if (!added && name < contents_->Name(entry->second))
            entry->second = i;
        start += name.size();
    }
}

std::optional<std::string_view> FoldedNames::Find(std::string_view name) const
{
    // The name is upper-cased the same way as upper_, so "ReadMe" finds the "README" key.
    const auto entry = index_.find(UpperCaseAscii(name));
    if (entry == index_.end())
        return std::nullopt;
    return contents_->Name(entry->second);
}

// Only a scope opened when none is open on this thread makes the map; inner scopes leave it, so
// listings last until the outermost one closes.
ListingScope::ListingScope() : outermost_(!scopeListings)
{
    if (outermost_)
        scopeListings = std::make_unique<Listings>();
}

ListingScope::~ListingScope()
{
    if (outermost_)
        scopeListings.reset();
}

} // namespace k4::platform
