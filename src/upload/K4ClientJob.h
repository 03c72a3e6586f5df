#pragma once
// One file of the K4 client's upload queue: a plain record, each field named
// after its attribute in the queue index.
#include "platform/DateTime.h"

#include <cstdint>
#include <string>

namespace k4 {

class TK4ClientJob {
public:
    std::string fileId; // braced GUID; also the queued copy's name
    TDateTime created = 0;
    TDateTime lastSuccess = 0;
    TDateTime completed = 0;
    std::string filePath;
    std::string fileName;
    std::string friendlyFileName;
    int32_t startByte = 0;
    int32_t blockSize = 0;
    std::string project;
    std::string reportName;
    std::string targetKey;
    std::string targetURL;
    std::string token; // the service access token: never stored, logged or shown
    std::string practiceCode;
    bool confirmBeforeUpload = false;
    bool deleteFileOnCompletion = false;
    std::string notes;
};

} // namespace k4
