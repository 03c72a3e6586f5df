#include "events/gui/EventsGridLayout.h"

#include "widgets/Pictures.h"

namespace k4::gui {

TGridPageLayout EventsGridLayout()
{
    using TText = PictureDelegate::TText;
    return {{{"PERMISSION", &PermissionPictures(), TText::None, PictureColumnWidth},
             {"REPORTNAME"},
             {"PREPROCESSOR", &PreprocessorPictures(), TText::Description, 112},
             {"PROVIDER", &ProviderPictures(), TText::None, PictureColumnWidth},
             {"FRIENDLYFILENAME"},
             {""},
             {"RESULT", &LedPictures(), TText::None, PictureColumnWidth}},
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
