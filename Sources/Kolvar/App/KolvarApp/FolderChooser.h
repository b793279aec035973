#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kolvar::app {

// The desktop's own folder chooser: the XDG desktop portal's FileChooser
// where the desktop runs one, otherwise Qt's widget dialog, which has a path
// field and "Create Folder". Main thread only; needs a QApplication.
class FolderChooser {
    Q_DECLARE_TR_FUNCTIONS(FolderChooser)

public:
    using Done = std::function<void(std::optional<QString> folder)>;

    // Opens the chooser and returns at once. `done` runs once, on the main
    // thread, with the absolute path of the folder the user picked or typed,
    // or with nothing when the user cancelled. `prompt` labels the accepting
    // button; the chooser opens in `current` when that is an existing
    // folder, otherwise in the home folder. `closed` runs as the chooser
    // leaves the screen, before `done`.
    static void choose(const QString& prompt, const QString& current, Done done,
                       std::function<void()> closed = {});

    // The folder the chooser opens in, for a tile that shows `current`.
    static QString startFolder(const QString& current);

    // The folder the dialog's selection stands for: the first selected
    // path, cleaned of a trailing "/" and "." parts; nothing when the
    // selection is empty or names no existing folder.
    static std::optional<QString> chosenFolder(const QStringList& selected);
};

}  // namespace kolvar::app
