#pragma once
// "Save files" writes the support bundle on a worker thread, so that the
// window stays responsive; when that takes longer than half a second a dialog
// shows the item, the bytes and the file being read, with a Cancel button that
// stops it at once and leaves no bundle.
#include "support/SupportBundle.h"

#include <QDialog>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace k4::gui {

// What the worker reports and the window reads: the latest progress and the
// cancel flag.
class SharedBundleProgress : public IBundleProgress {
public:
    void Progress(const BundleProgress& progress) override;
    bool Cancelled() override { return cancelled_; }
    void Cancel() { cancelled_ = true; }
    BundleProgress Latest();

private:
    std::mutex mutex_;
    BundleProgress latest_;
    std::atomic<bool> cancelled_{false};
};

class BundleProgressDialog : public QDialog {
    Q_OBJECT
public:
    BundleProgressDialog(QWidget* owner, SharedBundleProgress& progress);
    void ShowLatest();
    void reject() override; // Escape and the window's close button cancel too

private:
    SharedBundleProgress& progress_;
    QLabel* itemLabel_;
    QLabel* bytesLabel_;
    QLabel* fileLabel_;
    QProgressBar* bar_;
    QPushButton* cancelButton_;
};

// Writes the bundle; nothing when the user cancelled it. A failure is raised
// again on the window's thread.
std::optional<BundleResult>
WriteBundleWithProgress(QWidget* owner, const BundleRequest& request,
                        std::chrono::milliseconds showAfter = std::chrono::milliseconds(500));

} // namespace k4::gui
