#include "app/gui/BundleProgressDialog.h"

#include "widgets/Look.h"

#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <thread>

namespace k4::gui {

void SharedBundleProgress::Progress(const BundleProgress& progress)
{
    const std::lock_guard lock(mutex_);
    latest_ = progress;
}

BundleProgress SharedBundleProgress::Latest()
{
    const std::lock_guard lock(mutex_);
    return latest_;
}

BundleProgressDialog::BundleProgressDialog(QWidget* owner, SharedBundleProgress& progress)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), progress_(progress),
      itemLabel_(ValueLabel("lblBundleItem", this)), bytesLabel_(ValueLabel("lblBundleBytes", this)),
      fileLabel_(ValueLabel("lblBundleFile", this)), bar_(new QProgressBar(this)),
      cancelButton_(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName("dlgBundleProgress");
    setWindowTitle(QStringLiteral("Saving the support bundle"));
    setModal(true);
    ApplyWindowLook(this);
    bar_->setObjectName("pbBundle");
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    cancelButton_->setObjectName("btnBundleCancel");
    fileLabel_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(cancelButton_, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &BundleProgressDialog::reject);
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Item:"), itemLabel_);
    layout->addRow(QStringLiteral("Read:"), bytesLabel_);
    layout->addRow(QStringLiteral("File:"), fileLabel_);
    layout->addRow(bar_);
    layout->addRow(buttons);
    setMinimumWidth(480);
}

void BundleProgressDialog::ShowLatest()
{
    const BundleProgress latest = progress_.Latest();
    const QLocale locale;
    itemLabel_->setText(QStringLiteral("%1 of %2").arg(latest.Item).arg(latest.Items));
    bytesLabel_->setText(QStringLiteral("%1 of %2 bytes")
                             .arg(locale.toString(static_cast<qlonglong>(latest.Bytes)),
                                  locale.toString(static_cast<qlonglong>(latest.TotalBytes))));
    fileLabel_->setText(QString::fromStdString(latest.File));
    bar_->setValue(latest.TotalBytes > 0 ? static_cast<int>(latest.Bytes * 1000 / latest.TotalBytes) : 0);
}

void BundleProgressDialog::reject()
{
    progress_.Cancel();
    cancelButton_->setEnabled(false);
    cancelButton_->setText(QStringLiteral("Cancelling…"));
}

std::optional<BundleResult> WriteBundleWithProgress(QWidget* owner, const BundleRequest& request,
                                                    std::chrono::milliseconds showAfter)
{
    SharedBundleProgress progress;
    std::optional<BundleResult> result;
    std::exception_ptr error;
    std::atomic<bool> finished{false};
    QEventLoop loop;
    std::thread worker([&] {
        try {
            result = WriteSupportBundle(request, progress);
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // A quick bundle shows no dialog; meanwhile the window is painted but takes
    // no input, so that nothing starts a second bundle.
    QTimer::singleShot(showAfter, &loop, &QEventLoop::quit);
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    BundleProgressDialog dialog(owner, progress);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dialog, &BundleProgressDialog::ShowLatest);
    if (!finished) {
        dialog.ShowLatest();
        dialog.show();
        poll.start(100);
        loop.exec();
    }
    worker.join();
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const EBundleCancelled&) {
            return std::nullopt;
        }
    }
    return result;
}

} // namespace k4::gui
