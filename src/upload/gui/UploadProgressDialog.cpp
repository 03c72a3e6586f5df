#include "upload/gui/UploadProgressDialog.h"

#include "widgets/ErrorReport.h"
#include "widgets/Look.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace k4::gui {

namespace {

// The bar counts in thousandths, so that files beyond 2 GiB fit its range.
int Permille(int64_t sent, int64_t total)
{
    return total > 0 ? static_cast<int>(sent * 1000 / total) : 1000;
}

QString Bytes(int64_t bytes)
{
    return QLocale().toString(static_cast<qlonglong>(bytes));
}

} // namespace

UploadProgressDialog::UploadProgressDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      fileLabel_(ValueLabel("lblUploadFile", this)), targetLabel_(ValueLabel("lblUploadTarget", this)),
      sizeLabel_(ValueLabel("lblUploadSize", this)), bytesLabel_(ValueLabel("lblUploadBytes", this)),
      attemptLabel_(ValueLabel("lblUploadAttempt", this)), causeLabel_(ValueLabel("lblUploadCause", this)),
      bar_(new QProgressBar(this))
{
    setObjectName("dlgUploadProgress");
    setWindowTitle(QStringLiteral("Uploading file"));
    setModal(true);
    ApplyWindowLook(this);
    bar_->setObjectName("pbUpload");
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    causeLabel_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    cancelButton_ = buttons->button(QDialogButtonBox::Cancel);
    cancelButton_->setObjectName("btnUploadCancel");
    connect(buttons, &QDialogButtonBox::rejected, this, &UploadProgressDialog::reject);
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("File:"), fileLabel_);
    layout->addRow(QStringLiteral("Target:"), targetLabel_);
    layout->addRow(QStringLiteral("Size:"), sizeLabel_);
    layout->addRow(QStringLiteral("Sent:"), bytesLabel_);
    layout->addRow(QStringLiteral("Attempt:"), attemptLabel_);
    layout->addRow(QStringLiteral("Last failure:"), causeLabel_);
    layout->addRow(bar_);
    layout->addRow(buttons);
    setMinimumWidth(460);
}

void UploadProgressDialog::UploadStarted(const std::string& fileName, const std::string& targetURL, int64_t fileBytes,
                                         int64_t totalBytes)
{
    running_ = true;
    cancelAsked_ = false;
    cancelButton_->setEnabled(true);
    fileLabel_->setText(QString::fromStdString(fileName));
    targetLabel_->setText(QString::fromStdString(targetURL));
    // What is sent is the sealed copy, larger than the file chosen.
    sizeLabel_->setText(QStringLiteral("%1 bytes (%2 bytes sealed)").arg(Bytes(fileBytes), Bytes(totalBytes)));
    attemptLabel_->setText("1");
    causeLabel_->setText(QStringLiteral("none"));
    UploadProgress(0, totalBytes);
    show();
}

void UploadProgressDialog::UploadProgress(int64_t sentBytes, int64_t totalBytes)
{
    bytesLabel_->setText(QStringLiteral("%1 of %2 bytes").arg(Bytes(sentBytes), Bytes(totalBytes)));
    bar_->setValue(Permille(sentBytes, totalBytes));
}

void UploadProgressDialog::UploadAttemptFailed(int failedAttempts, const std::string& cause)
{
    attemptLabel_->setText(QStringLiteral("%1 (%2 failed)").arg(failedAttempts + 1).arg(failedAttempts));
    causeLabel_->setText(QString::fromStdString(cause));
}

// A local loop for the step, left early when the user cancels: the upload's
// own loop stays the only one that decides, and no wait is nested in another
// handler's processEvents.
bool UploadProgressDialog::Pause(std::chrono::milliseconds interval)
{
    if (!cancelAsked_) {
        QEventLoop loop;
        QTimer::singleShot(interval, &loop, &QEventLoop::quit);
        connect(this, &UploadProgressDialog::CancelRequested, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return !cancelAsked_;
}

void UploadProgressDialog::UploadStopped()
{
    running_ = false;
    hide();
}

void UploadProgressDialog::reject()
{
    if (!running_) {
        QDialog::reject();
        return;
    }
    if (cancelAsked_)
        return;
    cancelAsked_ = true;
    cancelButton_->setEnabled(false);
    attemptLabel_->setText(attemptLabel_->text() + QStringLiteral(" - stopping"));
    emit CancelRequested();
}

void UploadProgressDialog::closeEvent(QCloseEvent* event)
{
    if (!running_) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    reject();
}

void UploadWithProgress(QWidget* owner, IPrompt& prompt, const UploadRequest& request)
{
    UploadProgressDialog progress(owner);
    const WindowWait wait;
    ForegroundUpload upload(prompt, ConnectService, &progress);
    upload.UploadFileAndWait(request);
}

} // namespace k4::gui
