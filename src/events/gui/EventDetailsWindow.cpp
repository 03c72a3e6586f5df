#include "events/gui/EventDetailsWindow.h"

namespace k4::gui {

EventDetailsWindow::EventDetailsWindow(QWidget* owner)
    : DetailWindow(owner, "Event details", {409, 366},
                   {{"RULEID", "Rule id"},
                    {"PRACTICECODE", "Practice code"},
                    {"PROJECT", "Project"},
                    {"REPORTNAME", "Report"},
                    {"REPORTID", "Report id"},
                    {"PROVIDER", "Provider"},
                    {"FRIENDLYFILENAME", "File"},
                    {"FILENAME", "File name"},
                    {"PREPROCESSOR", "Pre-processor", &PreprocessorPictures()},
                    {"TARGETKEY", "Target key"},
                    {"TARGETURL", "Target URL"},
                    {"PERMISSION", "Permission", &PermissionPictures()}})
{
    setObjectName("frmEventEditor");
}

} // namespace k4::gui
