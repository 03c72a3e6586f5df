// The window fits the system and the person: text keeps its contrast in the
// default, a dark and a high-contrast palette; the zoom keys change the text
// size and are remembered; at 150% and 200% the window stays on its screen.
#include "GuiTestSupport.h"

#include "app/gui/StatusPane.h"
#include "widgets/Look.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace k4::test {
namespace {

// Builds a palette with light text on dark grounds; roles not listed keep what a
// default-constructed QPalette gives them.
QPalette DarkPalette()
{
    QPalette dark;
    for (const auto& [role, colour] : std::initializer_list<std::pair<QPalette::ColorRole, QColor>>{
             {QPalette::Window, QColor(0x2b, 0x2b, 0x2b)},
             {QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6)},
             {QPalette::Base, QColor(0x1e, 0x1e, 0x1e)},
             {QPalette::AlternateBase, QColor(0x33, 0x33, 0x33)},
             {QPalette::Text, QColor(0xe6, 0xe6, 0xe6)},
             {QPalette::Button, QColor(0x35, 0x35, 0x35)},
             {QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6)},
             {QPalette::Highlight, QColor(0x3a, 0x6e, 0xa5)},
             {QPalette::HighlightedText, Qt::white},
             {QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0)}})
        dark.setColor(role, colour);
    return dark;
}

// White on black with a cyan selection, as a high-contrast scheme gives it.
QPalette HighContrastPalette()
{
    QPalette contrast;
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button})
        contrast.setColor(role, Qt::black);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        contrast.setColor(role, Qt::white);
    contrast.setColor(QPalette::Highlight, QColor(0x1a, 0xeb, 0xff));
    contrast.setColor(QPalette::HighlightedText, Qt::black);
    return contrast;
}

// The contrast of a region's text: between its ground (its most common
// colour) and the pixel that differs from the ground most, where a glyph's
// stem is drawn in the text's own colour.
double TextContrast(const QImage& image, const QRect& region)
{
    // Counts every pixel colour in the region; the region's bounds are inclusive, so bottom() and
    // right() are visited too.
    std::map<QRgb, int> counts;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            ++counts[image.pixel(x, y)];
    // The colour with the highest count is taken as the ground, since glyph strokes cover far
    // fewer pixels than the space around them.
    const QColor ground(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                            return a.second < b.second;
                        })->first);
    // Starts at 1, the ratio of a colour with itself, so a region drawn in one colour only reports
    // 1 and fails any check above it.
    double best = 1;
    for (const auto& [rgb, count] : counts)
        best = std::max(best, gui::ContrastRatio(QColor(rgb), ground));
    return best;
}

class LookTest : public DashboardTest {
protected:
    // The palette is application-wide, so it is put back after each test; otherwise a dark or
    // high-contrast palette would carry into the tests that run after this one.
    ~LookTest() override { QApplication::setPalette(QApplication::style()->standardPalette()); }

    // The text regions that went unreadable under a fixed light colour.
    std::vector<std::pair<std::string, double>> Contrasts()
    {
        std::vector<std::pair<std::string, double>> found;
        // Measures a whole widget when no region is given, or only the given part of it, and
        // records the result under a readable name for the failure message.
        const auto add = [&found](const std::string& what, QWidget* widget, QRect region = {}) {
            const QImage image = widget->grab().toImage();
            found.emplace_back(what, TextContrast(image, region.isNull() ? image.rect() : region));
        };
        ShowPage("tsEvents");
        QTreeView* grid = View("tvEvents");
        const QModelIndex group = FindRow(grid, 0, "P1");
        // Leaves the rightmost 30 pixels of the group row out, so that anything drawn at the row's
        // right end is not measured as if it were text.
        add("group row", grid->viewport(), grid->visualRect(group).adjusted(0, 0, -30, 0));
        const QModelIndex alpha = FindRow(grid, ColumnOf(grid, "REPORTNAME"), "Alpha");
        grid->setCurrentIndex(alpha);
        // Moving focus off the grid draws its selection in the inactive colours, which are
        // measured next.
        Find<QLineEdit>("edtFilterEvents")->setFocus(); // the selection is quiet now
        QApplication::processEvents();
        add("quiet selection", grid->viewport(), grid->visualRect(alpha));
        // Typing gives the filter box text of its own to measure.
        QTest::keyClicks(Find<QLineEdit>("edtFilterEvents"), "Alp");
        add("filter box", Find<QLineEdit>("edtFilterEvents"));
        grid->setFocus();
        // Ctrl+C on the grid gives the notice label text, so it has something to be measured.
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        add("notice", Find<QLabel>("lblNotice"));
        add("practice code", Find<gui::StatusPane>("pnPracticeCode"));
        return found;
    }
};

TEST_F(LookTest, TextKeepsItsContrastInTheDefaultADarkAndAHighContrastPalette)
{
    events = {{"P1", "Flu", "Alpha", 2}, {"P1", "Flu", "Beta", 0}};
    // Each palette must be set before Start, so that the window is built and drawn under it.
    for (const auto& [name, palette] : {std::pair{"default", QApplication::style()->standardPalette()},
                                        {"dark", DarkPalette()},
                                        {"high contrast", HighContrastPalette()}}) {
        QApplication::setPalette(palette);
        Start({EventsStep(events)});
        // The window must be active for the active and inactive selection colours to differ as
        // they do for a person using it.
        Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
        for (const auto& [what, contrast] : Contrasts())
            EXPECT_GE(contrast, 4.5) << name << ": " << what;
        // Destroys the window so that the next palette starts from a freshly built one.
        program.reset();
    }
}

TEST_F(LookTest, ZoomKeysChangeTheTextSizeAndAreRemembered)
{
    Start();
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    // Every expected size below is a multiple of the system size: with a 10 pt system font, two
    // steps in give 12 pt, one step out gives 11 pt, and Ctrl+0 gives 10 pt again.
    const double system = QApplication::font().pointSizeF();
    EXPECT_DOUBLE_EQ(Main().font().pointSizeF(), system); // the system's font, not a forced size
    QTest::keyClick(&Main(), Qt::Key_Plus, Qt::ControlModifier);
    // Ctrl+Plus and Ctrl+Equal both step in by a tenth of the system size, so after the two
    // presses the size is 1.2 times the system size.
    QTest::keyClick(&Main(), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_NEAR(Main().font().pointSizeF(), system * 1.2, 0.01);
    EXPECT_EQ(Find<QLabel>("lblNotice")->text(), "Text size 120%");
    // Closing and destroying the window, then starting again, checks that the chosen size is
    // stored and read back at start.
    Main().close();
    program.reset();

    Start();
    EXPECT_NEAR(Main().font().pointSizeF(), system * 1.2, 0.01);
    QTest::keyClick(&Main(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_NEAR(Main().font().pointSizeF(), system * 1.1, 0.01);
    QTest::keyClick(&Main(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(Main().font().pointSizeF(), system);
}

// Run by ScaleTest below in a process of its own, at a scale and on a screen
// it sets; skipped otherwise.
TEST_F(LookTest, ScaledWindowFitsItsScreen)
{
    if (std::getenv("K4_SCALE_CHILD") == nullptr)
        GTEST_SKIP() << "run by ScaleTest at a set scale";
    Start();
    // availableGeometry leaves out areas the screen reserves, and frameGeometry includes the
    // window's decorations, so the check covers the window as it is drawn.
    const QRect available = Main().screen()->availableGeometry();
    EXPECT_TRUE(available.contains(Main().frameGeometry()))
        << "frame " << Main().frameGeometry().width() << "x" << Main().frameGeometry().height() << "+"
        << Main().frameGeometry().x() << "+" << Main().frameGeometry().y() << " on " << available.width() << "x"
        << available.height();
    // A minimum size larger than the screen would keep the person from shrinking the window to
    // fit.
    EXPECT_LE(Main().minimumWidth(), available.width());
    EXPECT_LE(Main().minimumHeight(), available.height());
}

TEST(ScaleTest, AtOneAndAHalfAndTwiceTheWindowsFrameIsOnA1600x1000Screen)
{
    TempDir dir;
    // A single 1600x1000 screen at 96 dpi for the offscreen platform; at a scale of 1.5 it offers
    // about 1066x666 logical pixels, and at 2 it offers 800x500.
    const std::string config =
        dir.Write("screen.json", R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1600, "height": 1000,
                           "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    // The child process is this same test binary, found through the link /proc keeps to the
    // running executable.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const std::string scale : {"1.5", "2"}) {
        const std::string log = dir.Str() + "/child-" + scale + ".log";
        // The scale and the screen are set through the environment because they must be in place
        // before the child's QApplication starts, which cannot be done inside this process.
        const int status = std::system(("K4_SCALE_CHILD=1 QT_SCALE_FACTOR=" + scale +
                                        " QT_QPA_PLATFORM=offscreen:configfile=" + config + " '" + self +
                                        "' --gtest_filter=LookTest.ScaledWindowFitsItsScreen > '" + log + "' 2>&1")
                                           .c_str());
        const std::string output = ReadFile(log);
        EXPECT_EQ(status, 0) << scale << "\n" << output;
        // A skipped or filtered-out test still exits with 0, so the summary line proves that the
        // one scaled test actually ran and passed.
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    }
}

} // namespace
} // namespace k4::test
