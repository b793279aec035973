#pragma once

#include <QCoreApplication>
#include <QString>

namespace kolvar::app {

// The shell's own texts that depend on state.
class ShellTexts {
    Q_DECLARE_TR_FUNCTIONS(ShellTexts)

public:
    // The main window's title: the selected pair's name on its screen,
    // "Kolvar" on the welcome screen and for a pair whose name is blank.
    static QString windowTitle(bool showsPair, const QString& pairName);

    // The note under the tray switch in the settings window. Where the
    // desktop has no tray the switch changes nothing, and the note says so.
    static QString trayNote(bool trayAvailable);
    // The note under the login switch: where Kolvar is once started at
    // login, and without a tray, how to open its window.
    static QString loginNote(bool trayAvailable);

    // The question before a pair is deleted, naming it, and what deleting
    // does: Kolvar forgets the pair and its history, the folders stay.
    static QString deleteTitle(const QString& pairName);
    static QString deleteMessage();

    // Why the name field's text cannot be the pair's name; "" when it can.
    static QString nameProblem(const QString& name);
};

}  // namespace kolvar::app
