#include "upload/gui/TasksGridLayout.h"

#include "widgets/Pictures.h"

namespace k4::gui {

GridPageLayout TasksGridLayout()
{
    return {{{"PROVIDER", &ProviderPictures(), PictureDelegate::TextMode::None, PictureColumnWidth},
             {"REPORTNAME"},
             {"FRIENDLYFILENAME"},
             {"CREATED", nullptr, {}, FitDateTime},
             {"LASTSUCCESS", nullptr, {}, FitDateTime},
             {"COMPLETED", nullptr, {}, FitDateTime},
             {""},
             {"RESULT", &LedPictures(), PictureDelegate::TextMode::None, PictureColumnWidth}},
            {"PRACTICECODE", "PROJECT"},
            "CREATED",
            Qt::DescendingOrder,
            {{"View", "btn_view"}, {"Abandon", "btn_abandon"}, {"Delete", "btn_delete", false}},
            0};
}

} // namespace k4::gui
