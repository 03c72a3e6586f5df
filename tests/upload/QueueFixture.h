#pragma once
// A K4 installation and a practice store in a scratch folder, with fixed date
// formats, for the queue and the Tasks page.
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace k4::test {

class QueueFixture : public testing::Test {
protected:
    QueueFixture()
    {
        std::filesystem::create_directories(Store());
        std::filesystem::create_directories(Queue());
    }

    std::filesystem::path Client() const { return dir_.Path() / "PF" / "DuvoroDuzo" / "K4" / "Client"; }
    std::filesystem::path Queue() const { return Client() / "Queue"; }
    std::filesystem::path Store() const { return dir_.Path() / "Windows" / "QTMStore"; }
    std::filesystem::path IndexFile() const { return Queue() / "index.xml"; }

    void WriteSnapshot(const std::string& xml) { dir_.Write("Windows/QTMStore/indexSnapshot.xml", xml); }
    void WriteIndex(const std::string& xml) { dir_.Write("PF/DuvoroDuzo/K4/Client/Queue/index.xml", xml); }
    // The text of an index with these job elements.
    static std::string Index(const std::string& jobs)
    {
        return R"(<?xml version="1.0" encoding="utf-8"?><K4QueueIndex>)" + jobs + "</K4QueueIndex>";
    }

    TempDir dir_;
    ScopedEnv programFiles_{"ProgramFiles", (dir_.Path() / "PF").c_str()};
    ScopedEnv winDir_{"WinDir", (dir_.Path() / "Windows").c_str()};
    ScopedEnv dateFormat_{"ShortDateFormat", "dd/mm/yyyy"};
    ScopedEnv timeFormat_{"LongTimeFormat", "hh:nn:ss"};
};

} // namespace k4::test
