/*
 * Opens a non-blocking folder dialog that deletes itself on close and reports through two
 * callbacks: `closed` first, then `done`. `done` gets nothing on cancel, or else the folder that
 * chosenFolder accepts. Local URLs are turned into paths before that check, and only an absolute
 * path naming an existing directory is passed on.
 */
#include "KolvarApp/FolderChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>
#include "FileSystem/FileSystem.h"
#include "FolderPath.h"

namespace kolvar::app {

void FolderChooser::choose(const QString& prompt, const QString& current, Done done, std::function<void()> closed)
{
    // No parent widget: the windows are Qt Quick ones. Application-modal
    // keeps the main window from taking clicks while the chooser is open.
    auto* dialog = new QFileDialog(nullptr, tr("Choose a Folder"), startFolder(current));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, prompt);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done), closed = std::move(closed)](int result) {
        // Runs before `done` on every outcome, so the caller's dialog state is cleared before the
        // folder is used.
        if (closed) closed();
        if (result != QDialog::Accepted) {
            done(std::nullopt);
            return;
        }
        // The portal answers with URLs; the widget dialog with paths.
        QStringList selected;
        // A non-local URL is kept as its text, which is not an absolute path and so is rejected by
        // chosenFolder.
        for (const QUrl& url : dialog->selectedUrls()) selected.append(url.isLocalFile() ? folderpath::fromLocalUrl(url) : url.toString());
        done(chosenFolder(selected));
    });
    dialog->open();
}

QString FolderChooser::startFolder(const QString& current)
{
    if (!current.isEmpty() && QFileInfo(current).isDir()) return current;
    return QDir::homePath();
}

std::optional<QString> FolderChooser::chosenFolder(const QStringList& selected)
{
    if (selected.isEmpty() || selected.first().isEmpty()) return std::nullopt;
    // Cleaning turns "/a/./b/" into "/a/b" before the absolute-path and directory checks.
    const QString folder = QDir::cleanPath(selected.first());
    if (!QDir::isAbsolutePath(folder) || !FileSystem::standard().isDirectory(folderpath::toBytes(folder))) return std::nullopt;
    return folder;
}

}  // namespace kolvar::app
