// One QApplication for the whole program, created before and deleted after all
// tests (a function-local static one crashes at exit).
#include <QApplication>
#include <QFont>
#include <gtest/gtest.h>

#ifdef _WIN32
#include "platform/System.h"

#include <filesystem>
#endif

namespace {

// A Windows program under wine sees none of the caller's QT_* variables: the
// tests choose their platform, fonts and log themselves.
void ChooseThePlatform()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef _WIN32
    if (!qEnvironmentVariableIsSet("QT_QPA_FONTDIR")) {
        const auto beside = std::filesystem::path(k4::platform::ProgramPath()).parent_path() / "fonts";
        const QString fonts = std::filesystem::is_directory(beside) ? QString::fromStdString(beside.string())
                                                                    : qEnvironmentVariable("WINDIR") + "\\Fonts";
        qputenv("QT_QPA_FONTDIR", fonts.toLocal8Bit());
    }
    qputenv("QT_FORCE_STDERR_LOGGING", "1"); // else the messages go to the debugger
#endif
}

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "gui_tests";
        static char* argv[] = {name, nullptr};
        ChooseThePlatform();
        app_ = new QApplication(argc, argv);
        // A desktop whose font is 8 points, the size the window's layout was
        // drawn for; the offscreen platform's own is larger.
        QFont font = QApplication::font();
        font.setPointSize(8);
        QApplication::setFont(font);
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};
} // namespace

int main(int argc, char** argv)
{
    Q_INIT_RESOURCE(k4support); // the pictures live in the GUI library
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);
    return RUN_ALL_TESTS();
}
