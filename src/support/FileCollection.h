#pragma once
// "Save files": what support needs to diagnose the upload chain, gathered into
// the collection folder beside report.xml.
#include <string>
#include <string_view>
#include <vector>

namespace k4 {

// One thing the collection gathers: a text of the QTM store or a file of the
// K4 client.
struct CollectedItem {
    bool StoreText = false;
    std::string Folder;     // of a client file
    std::string Name;       // the store text's name or the file's name
    std::string BundleName; // its name in the support bundle: "store/…", "queue/…", "client-logs/…"
    // Where it came from, as the manifest names it.
    std::string Source() const;
};

// The three store texts, the queue index, then the client's *.elf, *.log and
// *.csl files, in this order. The service token and the key files never are.
std::vector<CollectedItem> CollectionItems();

// Writes the text to the file exactly, nothing added; replaces the file
// atomically (a link at its name is replaced, never followed), readable by its
// owner only. EInOutError when it cannot be written.
void WriteTextFile(std::string_view text, const std::string& path);

// Writes the three store texts and copies the queue index and the client's log
// files (replacing files of the same name, keeping the rest), each readable by
// its owner only. A file that is a link, a pipe, a device or a second name of
// another file (a hard link) is not copied. A
// folder that cannot be made, a store or a write failure stops it before any
// copy; a copy that fails is only logged. Returns the folder. The caller
// opens it when the support bundle beside them is written.
std::string CollectFiles();

} // namespace k4
