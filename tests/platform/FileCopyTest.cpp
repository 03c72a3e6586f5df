/*
 * Checks that CopyFileAtomically replaces the target with the full source content. It also checks
 * that a missing source, a FIFO or a folder throws EFOpenError and leaves the target as it was.
 */
#include "platform/Exceptions.h"
#include "platform/FileContent.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace k4::platform {
namespace {

using test::ReadFile;
using test::TempDir;

TEST(FileCopyTest, CopyReplacesTheTargetWhole)
{
    TempDir dir;
    // 300000 bytes forces the copy to go through several reads.
    const std::string big(300000, 'x'); // more than one block
    const std::string source = dir.Write("source.log", big);
    const std::string target = dir.Write("target.log", "old and longer than nothing");
    CopyFileAtomically(source, target);
    EXPECT_EQ(ReadFile(target), big);
}

TEST(FileCopyTest, UnreadableSourcesLeaveTheTargetAsItWas)
{
    TempDir dir;
    const std::string target = dir.Write("target.log", "kept");
    const std::string fifo = dir.Str() + "/fifo.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The FIFO has no writer, so this also shows that reading a FIFO source does not block.
    for (const std::string& source : {dir.Str() + "/missing.log", fifo, dir.Str()}) {
        EXPECT_THROW(CopyFileAtomically(source, target), EFOpenError) << source;
        EXPECT_EQ(ReadFile(target), "kept");
    }
}

} // namespace
} // namespace k4::platform
