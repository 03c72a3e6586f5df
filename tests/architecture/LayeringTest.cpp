/*
 * Runs the layer checks of Layering.cpp on the real source tree, where every finding is a failure.
 * It also runs them on small trees written into a TempDir, whose expected findings pin down the
 * message format, the order by file path and line, and which includes count.
 */
#include "Layering.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace k4::test {
namespace {

TEST(Layering, SourceTreeIncludesOnlyDownwards)
{
    const std::vector<std::string> violations = LayeringViolations(K4_SOURCE_DIR "/src");
    // One failure per violation, so a single run lists them all.
    for (const std::string& violation : violations)
        ADD_FAILURE() << violation;
}

// The programs and the demo are built for both systems and reach the system
// through the platform layer; only the upload service stand-in, a POSIX
// program built for Linux alone, has its own. (Tests may have their own too.)
TEST(Layering, ProgramsForBothSystemsIncludeNoSystemHeader)
{
    // The exempt prefixes are matched against paths below each of the two folders in turn.
    for (const char* folder : {"/programs", "/demo"}) {
        for (const std::string& include :
             SystemHeaderIncludes(K4_SOURCE_DIR + std::string(folder), {"k4service.cpp", "service/"}))
            ADD_FAILURE() << folder << "/" << include;
    }
    TempDir dir;
    dir.Write("programs/tool.cpp", "#include <cstdio>\n#include <unistd.h>\n");
    dir.Write("programs/service/Store.cpp", "#include <fcntl.h>\n");
    EXPECT_EQ(SystemHeaderIncludes(dir.Path() / "programs", {"service/"}),
              std::vector<std::string>{"tool.cpp:2: includes a system header (unistd.h)"});
}

TEST(Layering, UpwardAndSidewaysIncludesAreNamedWithFileAndLine)
{
    TempDir dir;
    dir.Write("src/model/DataSet.h", "#pragma once\n#include \"platform/Convert.h\"\n#include <vector>\n");
    dir.Write("src/checks/Requirements.cpp", "#include \"model/DataSet.h\"\n\n#include \"app/Dashboard.h\"\n");
    dir.Write("src/events/Rules.cpp", "#include \"upload/K4Queue.h\"\n");
    dir.Write("src/widgets/Grid.cpp", "#  include \"widgets/Grid.h\"\n#include \"upload/service/Worker.h\"\n");
    dir.Write("src/stray/Thing.cpp", "\n");
    dir.Write("src/app/gui/Shell.cpp", "#include \"upload/gui/TasksPage.h\"\n#include \"upload/Tasks.h\"\n");
    dir.Write("src/upload/Reader.cpp", "#include <cstring>\n#include <sys/stat.h>\n#include <unistd.h>\n");
    dir.Write("src/platform/Files_posix.cpp", "#include <fcntl.h>\n#include <sys/stat.h>\n");
    EXPECT_EQ(
        LayeringViolations(dir.Path() / "src"),
        (std::vector<std::string>{"app/gui/Shell.cpp:2: app/gui includes upload (upload/Tasks.h)",
                                  "checks/Requirements.cpp:3: checks includes app (app/Dashboard.h)",
                                  "events/Rules.cpp:1: events includes upload (upload/K4Queue.h)",
                                  "stray/Thing.cpp:1: in no folder of the layer table",
                                  "upload/Reader.cpp:2: upload includes a system header (sys/stat.h)",
                                  "upload/Reader.cpp:3: upload includes a system header (unistd.h)",
                                  "widgets/Grid.cpp:2: widgets includes upload/service (upload/service/Worker.h)"}));
}

} // namespace
} // namespace k4::test
