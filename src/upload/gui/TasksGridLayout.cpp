#include "upload/gui/TasksGridLayout.h"

#include "widgets/Pictures.h"

namespace k4::gui {

GridPageLayout TasksGridLayout()
{
    return {{{.Field = "PROVIDER", .Pictures = &ProviderPictures(), .Width = PictureColumnWidth, .Caption = "Provider"},
             {.Field = "REPORTNAME", .Placeholder = NoName, .Caption = "Report"},
             {.Field = "FRIENDLYFILENAME", .Caption = "File"},
             {.Field = "CREATED", .Width = FitDateTime, .Caption = "Created"},
             {.Field = "LASTSUCCESS", .Width = FitDateTime, .Caption = "Last success"},
             {.Field = "COMPLETED", .Width = FitDateTime, .Caption = "Completed"},
             {.Field = ""},
             // the light, and beside it why
             {.Field = "RESULT",
              .Pictures = &LedPictures(),
              .Width = PictureColumnWidth,
              .Hint = "TEXT",
              .Caption = "Result"},
             {.Field = "TEXT", .FirstLine = true, .Caption = "Reason"}},
            {"PRACTICECODE", "PROJECT"},
            "CREATED",
            Qt::DescendingOrder,
            {{"View", "btn_view"}, {"Abandon", "btn_abandon"}, {"Delete", "btn_delete", false}},
            0,
            {{"Reason", "TEXT"},
             {"Report", "REPORTNAME"},
             {"File", "FILEPATH", "FILENAME"},
             {"Queued copy", "FILEID"},
             {"Target", "TARGETURL"},
             {"Notes", "NOTES"}}};
}

} // namespace k4::gui
