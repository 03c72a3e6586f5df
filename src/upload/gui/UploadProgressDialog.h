#pragma once
// The window's view of a foreground upload: a modal dialog with the file, the
// target, the bytes sent, the attempts and the last cause of failure. It runs
// the upload's counted wait as short local event loops, so the window stays
// painted; Cancel, Escape and closing it ask the upload to stop, and it never
// hides while the upload runs. The questions and messages stay the prompt's.
#include "upload/service/UploadMonitor.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace k4::gui {

class UploadProgressDialog : public QDialog, public IUploadProgress {
    Q_OBJECT
public:
    explicit UploadProgressDialog(QWidget* owner);

    void UploadStarted(const std::string& fileName, const std::string& targetURL, int64_t fileBytes,
                       int64_t totalBytes) override;
    void UploadProgress(int64_t sentBytes, int64_t totalBytes) override;
    void UploadAttemptFailed(int failedAttempts, const std::string& cause) override;
    bool Pause(std::chrono::milliseconds interval) override;
    void UploadStopped() override;

signals:
    void CancelRequested();

protected:
    // Escape and the Cancel button come here: they stop the upload, and the
    // dialog stays until the upload has ended.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* fileLabel_;
    QLabel* targetLabel_;
    QLabel* sizeLabel_;
    QLabel* bytesLabel_;
    QLabel* attemptLabel_;
    QLabel* causeLabel_;
    QProgressBar* bar_;
    QPushButton* cancelButton_;
    bool running_ = false;
    bool cancelAsked_ = false;
};

// The foreground upload of the request with this dialog over the owner; the
// window takes no other action meanwhile.
void UploadWithProgress(QWidget* owner, IPrompt& prompt, const UploadRequest& request);

} // namespace k4::gui
