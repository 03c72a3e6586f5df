#include "upload/gui/TasksGridLayout.h"

#include "widgets/Pictures.h"

namespace k4::gui {

GridPageLayout TasksGridLayout()
{
    using TextMode = PictureDelegate::TextMode;
    return {{{"PROVIDER", &ProviderPictures(), TextMode::None, PictureColumnWidth},
             {"REPORTNAME", nullptr, TextMode::None, 0, false, false, nullptr, NoName},
             {"FRIENDLYFILENAME"},
             {"CREATED", nullptr, {}, FitDateTime},
             {"LASTSUCCESS", nullptr, {}, FitDateTime},
             {"COMPLETED", nullptr, {}, FitDateTime},
             {""},
             // the light, and beside it why
             {"RESULT", &LedPictures(), TextMode::None, PictureColumnWidth, false, false, "TEXT"},
             {"TEXT", nullptr, TextMode::None, 0, false, true}},
            {"PRACTICECODE", "PROJECT"},
            "CREATED",
            Qt::DescendingOrder,
            {{"View", "btn_view"}, {"Abandon", "btn_abandon"}, {"Delete", "btn_delete", false}},
            0};
}

} // namespace k4::gui
