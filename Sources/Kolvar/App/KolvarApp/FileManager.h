#pragma once

#include <QString>
#include <QUrl>

namespace kolvar::app {

// The desktop's file manager.
class FileManager {
public:
    // Opens a file-manager window on the folder that holds `path`, with the
    // item selected (org.freedesktop.FileManager1.ShowItems over D-Bus);
    // where no file manager answers that, opens the folder that holds it.
    static void reveal(const QString& path);

    // The folder opened when ShowItems is not available.
    static QUrl fallbackFolder(const QString& path);
};

}  // namespace kolvar::app
