import QtQuick
import Kolvar

// The application's windows: the main window (from the start, unless the
// app was started in the background), the settings window and the tray
// panel, each shown when the shell asks for it.
QtObject {
    id: app

    property MainWindow mainWindow: MainWindow {
        visible: !AppShell.startsInBackground
    }
    property SettingsWindow settingsWindow: SettingsWindow {}
    property TrayPanel trayPanel: TrayPanel {
        onOpenRequested: app.showMainWindow()
    }

    function showMainWindow() {
        mainWindow.show()
        mainWindow.raise()
        mainWindow.requestActivate()
    }

    property Connections shell: Connections {
        target: AppShell
        function onMainWindowRequested() { app.showMainWindow() }
        function onSettingsRequested() {
            app.settingsWindow.show()
            app.settingsWindow.raise()
            app.settingsWindow.requestActivate()
        }
        function onPanelToggleRequested() {
            if (app.trayPanel.visible) app.trayPanel.hide()
            else app.trayPanel.showAt(AppShell.panelAnchor())
        }
    }
}
