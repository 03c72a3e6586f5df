#include "widgets/Look.h"

#include <QLabel>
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

QLabel* ValueLabel(const char* objectName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace k4::gui
