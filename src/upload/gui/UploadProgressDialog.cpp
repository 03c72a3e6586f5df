#include "upload/gui/UploadProgressDialog.h"

#include "widgets/Look.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>

namespace k4::gui {

namespace {

// The bar counts in thousandths, so that files beyond 2 GiB fit its range.
int Permille(int64_t sent, int64_t total)
{
    return total > 0 ? static_cast<int>(sent * 1000 / total) : 1000;
}

} // namespace

UploadProgressDialog::UploadProgressDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      fileLabel_(ValueLabel("lblUploadFile", this)), targetLabel_(ValueLabel("lblUploadTarget", this)),
      bytesLabel_(ValueLabel("lblUploadBytes", this)), bar_(new QProgressBar(this))
{
    setObjectName("dlgUploadProgress");
    setWindowTitle(tr("Uploading file"));
    setModal(true);
    ApplyWindowLook(this);
    bar_->setObjectName("pbUpload");
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    auto* layout = new QFormLayout(this);
    layout->addRow(tr("File:"), fileLabel_);
    layout->addRow(tr("Target:"), targetLabel_);
    layout->addRow(tr("Sent:"), bytesLabel_);
    layout->addRow(bar_);
    setMinimumWidth(420);
}

void UploadProgressDialog::UploadStarted(const std::string& fileName, const std::string& targetURL, int64_t totalBytes)
{
    fileLabel_->setText(QString::fromStdString(fileName));
    targetLabel_->setText(QString::fromStdString(targetURL));
    UploadProgress(0, totalBytes);
    show();
    QCoreApplication::processEvents();
}

void UploadProgressDialog::UploadProgress(int64_t sentBytes, int64_t totalBytes)
{
    const QLocale locale;
    bytesLabel_->setText(tr("%1 of %2 bytes")
                             .arg(locale.toString(static_cast<qlonglong>(sentBytes)),
                                  locale.toString(static_cast<qlonglong>(totalBytes))));
    bar_->setValue(Permille(sentBytes, totalBytes));
    // The wait runs on this thread: without this the screen would freeze.
    QCoreApplication::processEvents();
}

void UploadProgressDialog::UploadStopped()
{
    hide();
    QCoreApplication::processEvents();
}

} // namespace k4::gui
