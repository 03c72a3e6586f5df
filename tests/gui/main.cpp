// One QApplication for the whole program, created before and deleted after all
// tests (a function-local static one crashes at exit).
#include <QApplication>
#include <QFont>
#include <gtest/gtest.h>

namespace {
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "gui_tests";
        static char* argv[] = {name, nullptr};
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
