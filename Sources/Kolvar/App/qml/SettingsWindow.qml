import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Kolvar

// The settings window: the tray icon and starting at login. Tab moves
// between the switches, Space or Return flips one, Escape closes the window.
Window {
    id: window
    title: "Settings"
    width: 380
    minimumWidth: 380
    maximumWidth: 380
    height: form.implicitHeight + 40
    minimumHeight: height
    maximumHeight: height
    color: Theme.background

    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: window.close()
    }

    component SettingRow: RowLayout {
        id: row
        property alias text: label.text
        property alias checked: toggle.checked
        signal toggled()
        Layout.fillWidth: true
        Text {
            id: label
            Layout.fillWidth: true
            font.pixelSize: 13
            color: Theme.text
        }
        KolvarSwitch {
            id: toggle
            objectName: row.objectName + "Switch"
            onToggled: row.toggled()
        }
    }

    ColumnLayout {
        id: form
        anchors.fill: parent
        anchors.margins: 20
        spacing: 6

        SettingRow {
            objectName: "showMenuBar"
            text: "Show Kolvar in the tray"
            checked: AppShell.settings.showMenuBar
            onToggled: AppShell.settings.showMenuBar = checked
        }
        Text {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: AppShell.trayNote
            font.pixelSize: 11
            color: Theme.secondaryText
        }
        SettingRow {
            objectName: "startAtLogin"
            Layout.topMargin: 12
            text: "Start Kolvar when you log in"
            checked: AppShell.startAtLogin
            onToggled: AppShell.startAtLogin = checked
        }
        Text {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: "Kolvar starts without a window and keeps your pairs in sync."
            font.pixelSize: 11
            color: Theme.secondaryText
        }
    }
}
