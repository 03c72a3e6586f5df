// The error report: the guard around every handler a user triggers.
#include "GuiTestSupport.h"

#include "widgets/ErrorReport.h"
#include "framework/QTXLogging.h"
#include "platform/Exceptions.h"

#include <QObject>

#include <stdexcept>

namespace k4::test {
namespace {

TEST(ErrorReportTest, ShowsTheErrorsClassAndMessageEvenWhenTheLogCannotBeWritten)
{
    TempDir dir;
    SetTextLogPath(dir.Str() + "/no such folder/K4Support.log");
    ScriptedPrompt prompt;
    QObject sender;
    gui::RunGuarded(&sender, prompt, [] { throw EInOutError("Disk full"); });
    gui::RunGuarded(&sender, prompt, [] { throw std::runtime_error("not one of ours"); });
    gui::RunGuarded(&sender, prompt, [] {});
    SetTextLogPath("");
    EXPECT_EQ(prompt.Informs, (std::vector<std::string>{"EInOutError\r\n\r\nDisk full",
                                                        "Exception\r\n\r\nnot one of ours"}));
}

} // namespace
} // namespace k4::test
