#pragma once
// The K4 client's upload queue index: one job element per queued file. A queue
// reads either the practice client's stored copy of the index (snapshot mode,
// read-only) or index.xml in the Queue folder (file mode, under its lock).
// Every operation loads the index afresh; nothing is cached between them.
#include "framework/QTMLib.h"
#include "framework/QTXCollections.h"
#include "upload/K4ClientJob.h"

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace k4 {

// The index when there is none yet, byte for byte.
inline constexpr std::string_view EmptyQueueIndex = R"(<?xml version="1.0" encoding="utf-8"?><K4QueueIndex />)";

class TK4Queue {
public:
    TK4Queue(); // snapshot mode
    explicit TK4Queue(bool snapshotMode);
    TK4Queue(const TK4Queue&) = delete;
    TK4Queue& operator=(const TK4Queue&) = delete;

    // Creates the store component once; a snapshot-mode queue needs it to load.
    void OpenLibrary();

    // Adds a new job per job element, in document order. A malformed date,
    // integer or Boolean ends the read with EConvertError; the jobs added
    // before it stay in the list.
    void GetAllJobs(TOwnerList<TK4ClientJob>& list);
    // As GetAllJobs for the elements "//job" followed by filter selects. The
    // filter is XPath text (a predicate or further steps) written in code:
    // never pass it a value from outside.
    void SelectJobs(TOwnerList<TK4ClientJob>& list, std::string_view filter);
    // Every job as GetAllJobs reads it, handed to visit one by one in document
    // order and kept by nobody: for a fill of many jobs. count first hears how
    // many there are.
    void VisitAllJobs(const std::function<void(int count)>& count, const std::function<void(TK4ClientJob& job)>& visit);

    // The one job with this braced identifier; "Job not found" or "More than
    // one job found" otherwise.
    std::unique_ptr<TK4ClientJob> GetJob(std::string_view fileId);

    // Sets the job's completed attribute to now and saves the index (file
    // mode only: a snapshot fails with "Can't save indexSnapshot").
    void MarkCompleted(std::string_view fileId);

private:
    struct JobReading; // what every job of one operation shares

    void LoadIndex();
    void SaveIndex();
    pugi::xml_node FindJobElement(std::string_view fileId);
    std::unique_ptr<TK4ClientJob> JobFromElement(pugi::xml_node element, const JobReading& reading);
    static void ReadJob(pugi::xml_node element, const JobReading& reading, TK4ClientJob& job);
    // The lock of file mode; a snapshot queue takes none.
    std::unique_lock<std::mutex> TakeIndexLock();

    std::string indexText_; // the loaded text, which Document points into
    pugi::xml_document Document;
    const bool snapshotMode_;
    std::unique_ptr<IQTMLib> Library;
    std::mutex IndexLock;
    bool hasByteOrderMark_ = false; // of the loaded index file, written back with it
};

} // namespace k4
