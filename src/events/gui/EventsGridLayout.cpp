#include "events/gui/EventsGridLayout.h"

#include "widgets/Pictures.h"

namespace k4::gui {

GridPageLayout EventsGridLayout()
{
    using TextMode = PictureDelegate::TextMode;
    return {{{.Field = "PERMISSION", .Pictures = &PermissionPictures(), .Width = PictureColumnWidth, .Caption = "Permission"},
             {.Field = "REPORTNAME", .Caption = "Report"},
             {.Field = "PREPROCESSOR", .Pictures = &PreprocessorPictures(), .Text = TextMode::Description, .Width = 112,
              .Caption = "Pre-processor"},
             {.Field = "PROVIDER", .Pictures = &ProviderPictures(), .Width = PictureColumnWidth, .Caption = "Provider"},
             {.Field = "FRIENDLYFILENAME", .Caption = "File"},
             {.Field = ""},
             {.Field = "RESULT", .Pictures = &LedPictures(), .Width = PictureColumnWidth, .Caption = "Result"},
             {.Field = "TARGETKEY", .Hidden = true},
             {.Field = "TARGETURL", .Hidden = true},
             {.Field = "TEXT", .Hidden = true}},
            {"PRACTICECODE", "PROJECT"},
            "REPORTNAME",
            Qt::AscendingOrder,
            {{"Edit", "btn_edit"},
             {"Browse", "btn_browse"},
             {"Touch output file", "btn_touch"},
             {"Trigger event", "btn_trigger"},
             {"Send test", "btn_sendtest"},
             {"Send latest", "btn_sendlatest"},
             {"Delete", "btn_delete", true, QKeySequence::Delete}},
            0};
}

} // namespace k4::gui
