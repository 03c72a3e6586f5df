#pragma once
// The window's view of a foreground upload: a modal dialog with the file, the
// target and the bytes sent, kept painted while the upload's counted wait runs
// on the window's thread. The questions and messages stay the prompt's.
#include "upload/service/UploadMonitor.h"

#include <QDialog>

class QLabel;
class QProgressBar;

namespace k4::gui {

class UploadProgressDialog : public QDialog, public IUploadProgress {
    Q_OBJECT
public:
    explicit UploadProgressDialog(QWidget* owner);

    void UploadStarted(const std::string& fileName, const std::string& targetURL, int64_t totalBytes) override;
    void UploadProgress(int64_t sentBytes, int64_t totalBytes) override;
    void UploadStopped() override;

private:
    QLabel* fileLabel_;
    QLabel* targetLabel_;
    QLabel* bytesLabel_;
    QProgressBar* bar_;
};

} // namespace k4::gui
