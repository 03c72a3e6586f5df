#include "widgets/Look.h"

#include <QWidget>

namespace k4::gui {

namespace {
constexpr int WindowFontPoints = 8;
}

void ApplyWindowLook(QWidget* window)
{
    QFont font = window->font();
    font.setPointSize(WindowFontPoints);
    window->setFont(font);
    window->setAutoFillBackground(true);
    window->setBackgroundRole(QPalette::Base);
}

} // namespace k4::gui
