#pragma once
#include "platform/FolderContents.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace k4::platform {

// Windows wildcards: '*' any run, '?' one character, without regard to case.
bool MatchesMask(std::string_view name, std::string_view mask);

// The names of the plain files matching "folder\\pattern" (the pattern is the
// last component): folders, hidden files (dot names) and anything not a
// regular file (a link to one included) skipped; in name order. A missing
// folder gives none. The type comes with the listing: a file status is asked
// only where the listing does not tell (links), not for each of many
// thousand logs.
std::vector<std::string> FindFiles(std::string_view folderAndPattern);

// One folder listed once for several patterns: a folder of many thousand files
// is read once, not once per pattern. A missing folder lists nothing.
// In a check run the listing is the run's one listing of the folder
// (ListingScope).
class FolderListing {
public:
    explicit FolderListing(std::string_view folder);
    // What FindFiles gives for the folder and the pattern (as listed when made).
    std::vector<std::string> Find(std::string_view pattern) const;
    // The same names where the listing keeps them, while it lives.
    std::vector<std::string_view> Matches(std::string_view pattern) const;
    // Why the folder could not be listed; empty when it was or does not exist.
    const std::string& Failure() const { return contents_->Failure(); }

private:
    std::shared_ptr<const FolderContents> contents_;
    std::vector<uint32_t> files_; // its plain files, in the listing's order
};

// The names of the regular files directly in a folder (links to one
// included, hidden ones too), in no order; none for a missing folder. Without
// sizes or order it costs no file status for most entries, for folders of
// many thousand files.
std::vector<std::string> FileNamesIn(std::string_view folder);

// The size of one file as a folder search reports it, hidden files included;
// nothing when there is no such file.
std::optional<int64_t> FileSizeOf(std::string_view path);

} // namespace k4::platform
