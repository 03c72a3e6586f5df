#include "platform/FolderContents.h"

#include "platform/Convert.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace k4::platform {

namespace {

using Listings = std::map<std::filesystem::path, std::shared_ptr<const FolderContents>>;

// The listings of the scope open on this thread; none when no scope is.
thread_local std::unique_ptr<Listings> scopeListings;

} // namespace

void FolderContents::Add(std::string_view name, std::optional<bool> plainFile)
{
    const uint32_t kind = plainFile ? (*plainFile ? 1 : 0) : 2;
    entries_.push_back({static_cast<uint32_t>(names_.size()), static_cast<uint32_t>(name.size()), kind});
    names_ += name;
}

std::optional<bool> FolderContents::PlainFile(std::size_t i) const
{
    if (entries_[i].Kind == 2)
        return std::nullopt;
    return entries_[i].Kind == 1;
}

std::shared_ptr<const FolderContents> ListFolder(const std::filesystem::path& onDisk)
{
    if (!scopeListings)
        return std::make_shared<const FolderContents>(ReadFolder(onDisk));
    auto& listed = (*scopeListings)[onDisk];
    if (!listed)
        listed = std::make_shared<const FolderContents>(ReadFolder(onDisk));
    return listed;
}

FoldedNames::FoldedNames(std::shared_ptr<const FolderContents> contents) : contents_(std::move(contents))
{
    const auto count = static_cast<uint32_t>(contents_->Size());
    start_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        start_.push_back(static_cast<uint32_t>(upper_.size()));
        upper_ += UpperCaseAscii(contents_->Name(i));
    }
    order_.resize(count);
    std::iota(order_.begin(), order_.end(), 0u);
    std::sort(order_.begin(), order_.end(), [this](uint32_t a, uint32_t b) {
        const int byUpper = Upper(a).compare(Upper(b));
        return byUpper != 0 ? byUpper < 0 : contents_->Name(a) < contents_->Name(b);
    });
}

std::string_view FoldedNames::Upper(uint32_t entry) const
{
    return std::string_view(upper_).substr(start_[entry], contents_->Name(entry).size());
}

std::optional<std::string_view> FoldedNames::Find(std::string_view name) const
{
    const std::string key = UpperCaseAscii(name);
    const auto first =
        std::lower_bound(order_.begin(), order_.end(), key,
                         [this](uint32_t entry, const std::string& upper) { return Upper(entry) < upper; });
    if (first == order_.end() || Upper(*first) != key)
        return std::nullopt;
    return contents_->Name(*first);
}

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
