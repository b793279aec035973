#pragma once

#include <QString>

namespace kolvar::app {

// The shell's own texts that depend on state.
class ShellTexts {
public:
    // The main window's title: the selected pair's name on its screen,
    // "Kolvar" on the welcome screen and for a pair whose name is blank.
    static QString windowTitle(bool showsPair, const QString& pairName);

    // The note under the tray switch in the settings window. Where the
    // desktop has no tray the switch changes nothing, and the note says so.
    static QString trayNote(bool trayAvailable);
};

}  // namespace kolvar::app
