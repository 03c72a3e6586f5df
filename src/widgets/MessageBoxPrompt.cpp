#include "widgets/MessageBoxPrompt.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>

namespace k4::gui {

namespace {

// The system's texts end their lines with CR LF.
QString BoxText(const std::string& text)
{
    return QString::fromStdString(text).replace("\r\n", "\n");
}

// "Text files|*.txt|All files|*.*" in the dialog's own notation.
QString DialogFilter(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return filters.join(";;");
}

} // namespace

bool MessageBoxPrompt::Confirm(const std::string& text)
{
    return QMessageBox::question(parent_, QApplication::applicationDisplayName(), BoxText(text),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void MessageBoxPrompt::Inform(const std::string& text)
{
    QMessageBox::information(parent_, QApplication::applicationDisplayName(), BoxText(text));
}

void MessageBoxPrompt::ReportError(const std::string& text)
{
    QMessageBox::critical(parent_, QApplication::applicationDisplayName(), BoxText(text));
}

std::optional<std::string> MessageBoxPrompt::PickFile(const std::string& title, const std::string& folder,
                                                      const std::string& filter)
{
    // The folder must exist; the file named in it need not.
    QFileDialog dialog(parent_, QString::fromStdString(title), QString::fromStdString(folder), DialogFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst().toStdString();
}

std::optional<std::string> MessageBoxPrompt::PickFolder(const std::string& title, const std::string& folder)
{
    QSettings settings;
    const QString key = "LastFolder/" + QString::fromStdString(title);
    QString start = settings.value(key).toString();
    if (start.isEmpty() || !QDir(start).exists())
        start = QString::fromStdString(folder);
    QFileDialog dialog(parent_, QString::fromStdString(title), start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    settings.setValue(key, chosen);
    return chosen.toStdString();
}

} // namespace k4::gui
