#include "events/gui/fEventEditor.h"

namespace k4::gui {

TfrmEventEditor::TfrmEventEditor(QWidget* owner)
    : DetailWindow(owner, "Event details", {409, 366},
                   {"RULEID", "PRACTICECODE", "PROJECT", "REPORTNAME", "REPORTID", "PROVIDER", "FRIENDLYFILENAME",
                    "FILENAME", "PREPROCESSOR", "TARGETKEY", "TARGETURL", "PERMISSION"})
{
    setObjectName("frmEventEditor");
}

} // namespace k4::gui
