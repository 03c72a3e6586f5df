#include "app/gui/NoticePrompt.h"

#include "framework/QTXLogging.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"

#include <QTimer>

namespace k4::gui {

namespace {
constexpr int NoticeShownMs = 30000;
}

NoticePrompt::NoticePrompt(IPrompt& inner, NoticeLine* line) : inner_(inner), line_(line), fade_(new QTimer(line))
{
    fade_->setSingleShot(true);
    fade_->setInterval(NoticeShownMs);
    QObject::connect(fade_, &QTimer::timeout, line_, &NoticeLine::Clear);
}

void NoticePrompt::NotifyWithActions(const std::string& text, const std::vector<NoticeAction>& actions)
{
    const QString oneLine = QString::fromStdString(text).replace("\r\n", " ");
    line_->Show(QString::fromStdString(FormatDateTime("hh:nn:ss", platform::Now())), oneLine, actions);
    fade_->start();
    try {
        LogPastThreshold("Notice: " + oneLine.toStdString(), LogLevel::Info);
    } catch (const std::exception&) {
        // a log that cannot be written must not take the notice from the user
    }
}

} // namespace k4::gui
