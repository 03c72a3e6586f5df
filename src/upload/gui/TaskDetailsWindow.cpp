#include "upload/gui/TaskDetailsWindow.h"

namespace k4::gui {

TaskDetailsWindow::TaskDetailsWindow(QWidget* owner)
    : DetailWindow(owner, "Task details", {410, 367},
                   {{"PROVIDER", "Provider"},
                    {"FILEID", "File id"},
                    {"CREATED", "Created"},
                    {"LASTSUCCESS", "Last success"},
                    {"COMPLETED", "Completed"},
                    {"FILEPATH", "File path"},
                    {"FILENAME", "File name"},
                    {"FRIENDLYFILENAME", "File"},
                    {"STARTBYTE", "Start byte"},
                    {"BLOCKSIZE", "Block size"},
                    {"PROJECT", "Project"},
                    {"REPORTNAME", "Report"},
                    {"TARGETKEY", "Target key"},
                    {"TARGETURL", "Target URL"},
                    {"PRACTICECODE", "Practice code"},
                    {"CONFIRMBEFOREUPLOAD", "Confirm before upload"},
                    {"DELETEFILEONCOMPLETION", "Delete file on completion"},
                    {"NOTES", "Notes"}})
{
    setObjectName("frmTaskEditor");
}

} // namespace k4::gui
