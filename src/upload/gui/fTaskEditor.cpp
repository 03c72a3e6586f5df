#include "upload/gui/fTaskEditor.h"

namespace k4::gui {

TfrmTaskEditor::TfrmTaskEditor(QWidget* owner)
    : DetailWindow(owner, "Task details", {410, 367},
                   {"PROVIDER", "FILEID", "CREATED", "LASTSUCCESS", "COMPLETED", "FILEPATH", "FILENAME",
                    "FRIENDLYFILENAME", "STARTBYTE", "BLOCKSIZE", "PROJECT", "REPORTNAME", "TARGETKEY", "TARGETURL",
                    "PRACTICECODE", "CONFIRMBEFOREUPLOAD", "DELETEFILEONCOMPLETION", "NOTES"})
{
    setObjectName("frmTaskEditor");
}

} // namespace k4::gui
