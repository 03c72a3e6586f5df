// The dashboard: one window on the state of the K4 client's installation.
#include "app/gui/DashboardProgram.h"
#include "widgets/MessageBoxPrompt.h"
#include "app/gui/fK4Support2.h"
#include "platform/Paths.h"
#include "platform/System.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    Q_INIT_RESOURCE(k4support);
    QApplication::setOrganizationName("Orvane"); // where the user's settings live
    QApplication::setApplicationName("K4Support");
    QApplication::setApplicationDisplayName("Orvane Support Dashboard");

    k4::gui::MessageBoxPrompt prompt;
    k4::gui::DashboardProgram program(prompt, {k4::platform::ChangeFileExt(k4::platform::ProgramPath(), ".INI")});
    prompt.SetParent(&program.MainWindow());
    program.MainWindow().show(); // the first check run comes with the shown event
    return QApplication::exec();
}
