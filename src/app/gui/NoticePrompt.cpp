#include "app/gui/NoticePrompt.h"

#include <QLabel>
#include <QTimer>

namespace k4::gui {

namespace {
constexpr int NoticeShownMs = 30000;
}

NoticePrompt::NoticePrompt(IPrompt& inner, QLabel* line) : inner_(inner), line_(line), fade_(new QTimer(line))
{
    fade_->setSingleShot(true);
    fade_->setInterval(NoticeShownMs);
    QObject::connect(fade_, &QTimer::timeout, line_, [line = line_] {
        line->clear();
        line->hide();
    });
}

void NoticePrompt::Notify(const std::string& text)
{
    line_->setText(QString::fromStdString(text).replace("\r\n", " "));
    line_->setToolTip(line_->text());
    line_->show();
    fade_->start();
}

} // namespace k4::gui
