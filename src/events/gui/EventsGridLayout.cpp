#include "events/gui/EventsGridLayout.h"

#include "widgets/Pictures.h"

namespace k4::gui {

GridPageLayout EventsGridLayout()
{
    using TextMode = PictureDelegate::TextMode;
    return {{{.Field = "PERMISSION",
              .Pictures = &PermissionPictures(),
              .Width = PictureColumnWidth,
              .Caption = "Permission"},
             {.Field = "REPORTNAME", .Placeholder = NoName, .Caption = "Report"},
             {.Field = "PREPROCESSOR",
              .Pictures = &PreprocessorPictures(),
              .Text = TextMode::Description,
              .Width = 112,
              .Caption = "Pre-processor"},
             {.Field = "PROVIDER", .Pictures = &ProviderPictures(), .Width = PictureColumnWidth, .Caption = "Provider"},
             {.Field = "FRIENDLYFILENAME", .Caption = "File"},
             {.Field = ""},
             // the light, and beside it why
             {.Field = "RESULT",
              .Pictures = &LedPictures(),
              .Width = PictureColumnWidth,
              .Hint = "TEXT",
              .Caption = "Result"},
             {.Field = "TEXT", .FirstLine = true, .Caption = "Reason"},
             {.Field = "TARGETKEY", .Hidden = true},
             {.Field = "TARGETURL", .Hidden = true}},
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
            0,
            {{"Reason", "TEXT"},
             {"Report", "REPORTNAME"},
             {"Output file", "FILENAME"},
             {"Target key", "TARGETKEY"},
             {"Target", "TARGETURL"}}};
}

} // namespace k4::gui
