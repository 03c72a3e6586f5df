#include "events/gui/EventsGridLayout.h"

#include "widgets/Pictures.h"

namespace k4::gui {

GridPageLayout EventsGridLayout()
{
    using TextMode = PictureDelegate::TextMode;
    return {{{"PERMISSION", &PermissionPictures(), TextMode::None, PictureColumnWidth},
             {"REPORTNAME", nullptr, TextMode::None, 0, false, false, nullptr, NoName},
             {"PREPROCESSOR", &PreprocessorPictures(), TextMode::Description, 112},
             {"PROVIDER", &ProviderPictures(), TextMode::None, PictureColumnWidth},
             {"FRIENDLYFILENAME"},
             {""},
             // the light, and beside it why
             {"RESULT", &LedPictures(), TextMode::None, PictureColumnWidth, false, false, "TEXT"},
             {"TEXT", nullptr, TextMode::None, 0, false, true},
             {"TARGETKEY", nullptr, TextMode::None, 0, true},
             {"TARGETURL", nullptr, TextMode::None, 0, true}},
            {"PRACTICECODE", "PROJECT"},
            "REPORTNAME",
            Qt::AscendingOrder,
            {{"Edit", "btn_edit"},
             {"Browse", "btn_browse"},
             {"Touch output file", "btn_touch"},
             {"Trigger event", "btn_trigger"},
             {"Send test", "btn_sendtest"},
             {"Send latest", "btn_sendlatest"},
             {"Delete", "btn_delete"}},
            0};
}

} // namespace k4::gui
