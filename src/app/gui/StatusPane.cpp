#include "app/gui/StatusPane.h"

#include "app/Dashboard.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "widgets/Look.h"

#include <QApplication>
#include <QTimer>

namespace k4::gui {

namespace {

void MakeSunken(QLabel* label)
{
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setContentsMargins(4, 0, 4, 0);
    label->setMinimumHeight(22);
    // reachable with Tab, and its text can be selected and copied
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setFocusPolicy(Qt::StrongFocus);
}

} // namespace

StatusPane::StatusPane(QWidget* parent, const char* name, bool showHint, const QString& label)
    : QLabel(parent), showHint_(showHint), label_(label)
{
    setObjectName(name);
    MakeSunken(this);
}

void StatusPane::SetPane(const PaneText& pane)
{
    setText(QString::fromStdString(pane.Caption));
    setAccessibleName((label_ + " " + text()).trimmed());
    // Both roles: set in a window whose background role is Base, a label
    // draws its text in Text, not WindowText.
    QPalette colours = palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
        colours.setColor(role,
                         pane.Red ? AlertTextColour(QApplication::palette()) : QApplication::palette().color(role));
    setPalette(colours);
    hint_ = QString::fromStdString(pane.Hint);
    setToolTip(showHint_ ? hint_ : QString());
    setAccessibleDescription(hint_);
}

namespace {

QString TimeOf(TDateTime at)
{
    return QString::fromStdString(FormatDateTime("hh:nn:ss", at));
}

} // namespace

CheckPane::CheckPane(QWidget* parent) : StatusPane(parent, "pnChecked", false)
{
    // a failure's whole reason is read, on as many lines as it takes
    setWordWrap(true);
    setMinimumWidth(1);
    SetPane({"Not checked yet", false, {}});
}

void CheckPane::Checked(TDateTime at)
{
    shown_ = at;
    SetPane({("Checked " + TimeOf(at)).toStdString(), false, {}});
}

void CheckPane::Failed(TDateTime at, const std::string& why)
{
    QString reason = QString::fromStdString(why).trimmed();
    while (reason.endsWith('.'))
        reason.chop(1);
    const QString shown =
        shown_ == 0 ? QString("No results have been read yet.") : "Showing the results of " + TimeOf(shown_) + ".";
    SetPane({("Last refresh failed at " + TimeOf(at) + ": " + reason + ". " + shown).toStdString(), true, {}});
}

ClockPane::ClockPane(QWidget* parent) : QLabel(parent)
{
    setObjectName("clkTime");
    MakeSunken(this);
    setAlignment(Qt::AlignCenter);
    auto* timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &ClockPane::Tick);
    timer->start();
    Tick();
}

void ClockPane::Tick()
{
    setText(QString::fromStdString(DateTimeToStr(platform::Now())));
    setAccessibleName(text());
}

} // namespace k4::gui
