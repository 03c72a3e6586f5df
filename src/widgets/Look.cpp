#include "widgets/Look.h"

#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QShortcut>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace k4::gui {

namespace {

constexpr int MinZoom = 50;
constexpr int MaxZoom = 300;
constexpr int ZoomStep = 10;
constexpr double ReadableContrast = 4.5;
const char* const ZoomKey = "Look/Zoom";
const char* const LookProperty = "k4WindowLook";

QFont ZoomedFont()
{
    QFont font = QApplication::font();
    const double scale = Zoom() / 100.0;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * scale))));
    return font;
}

double Linear(double channel)
{
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour)
{
    return 0.2126 * Linear(colour.redF()) + 0.7152 * Linear(colour.greenF()) + 0.0722 * Linear(colour.blueF());
}

QColor Blend(const QColor& from, const QColor& to, double amount)
{
    const auto mix = [amount](double a, double b) { return a + (b - a) * amount; };
    return QColor::fromRgbF(static_cast<float>(mix(from.redF(), to.redF())),
                            static_cast<float>(mix(from.greenF(), to.greenF())),
                            static_cast<float>(mix(from.blueF(), to.blueF())));
}

} // namespace

void ApplyWindowLook(QWidget* window)
{
    window->setProperty(LookProperty, true);
    window->setFont(ZoomedFont());
    window->setAutoFillBackground(true);
    window->setBackgroundRole(QPalette::Base);
}

int Zoom()
{
    return std::clamp(QSettings().value(ZoomKey, 100).toInt(), MinZoom, MaxZoom);
}

void SetZoom(int percent)
{
    QSettings().setValue(ZoomKey, std::clamp(percent, MinZoom, MaxZoom));
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->property(LookProperty).toBool())
            window->setFont(ZoomedFont());
}

void AddZoomKeys(QWidget* window, const std::function<void(int percent)>& zoomed)
{
    const auto add = [window, zoomed](const QKeySequence& key, const std::function<int()>& percent) {
        auto* shortcut = new QShortcut(key, window);
        QObject::connect(shortcut, &QShortcut::activated, window, [zoomed, percent] {
            SetZoom(percent());
            zoomed(Zoom());
        });
    };
    for (const QKeySequence& in : {QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)})
        add(in, [] { return Zoom() + ZoomStep; });
    add(QKeySequence(QKeySequence::ZoomOut), [] { return Zoom() - ZoomStep; });
    add(QKeySequence(Qt::CTRL | Qt::Key_0), [] { return 100; });
}

QColor BaseToward(const QPalette& palette, QPalette::ColorRole role, double amount)
{
    return Blend(palette.color(QPalette::Base), palette.color(role), amount);
}

// The red drawn nearer the text colour until it reads well on the base and
// on the window's colour alike.
QColor AlertTextColour(const QPalette& palette)
{
    const QColor red(0xd0, 0x10, 0x10);
    for (int step = 0; step <= 10; ++step) {
        const QColor colour = Blend(red, palette.color(QPalette::Text), step / 10.0);
        if (ContrastRatio(colour, palette.color(QPalette::Base)) >= ReadableContrast &&
            ContrastRatio(colour, palette.color(QPalette::Window)) >= ReadableContrast)
            return colour;
    }
    return palette.color(QPalette::Text);
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QLabel* ValueLabel(const char* objectName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace k4::gui
