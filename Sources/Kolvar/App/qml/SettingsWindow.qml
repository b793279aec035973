import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Kolvar

// The settings window: the appearance, the tray icon and starting at login.
// Tab moves between the controls, Space or Return flips a switch or picks an
// appearance, Escape closes the window.
Window {
    id: window
    title: qsTr("Settings")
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
            surface: Theme.background
            objectName: row.objectName + "Switch"
            onToggled: row.toggled()
        }
    }

    ColumnLayout {
        id: form
        anchors.fill: parent
        anchors.margins: 20
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 12
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: qsTr("Appearance")
                font.pixelSize: 13
                color: Theme.text
            }
            Repeater {
                model: AppShell.settings.appearanceChoices
                delegate: KolvarButton {
                    required property string modelData
                    required property int index
                    objectName: "appearance_" + modelData
                    readonly property bool chosen: AppShell.settings.appearance === modelData
                    prominent: chosen
                    plain: !chosen
                    text: AppShell.settings.appearanceLabels[index]
                    Accessible.role: Accessible.RadioButton
                    Accessible.checked: chosen
                    onClicked: AppShell.settings.appearance = modelData
                }
            }
        }
        SettingRow {
            objectName: "showMenuBar"
            text: qsTr("Show Kolvar in the tray")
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
            text: qsTr("Start Kolvar when you log in")
            checked: AppShell.startAtLogin
            onToggled: AppShell.startAtLogin = checked
        }
        Text {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: AppShell.loginNote
            font.pixelSize: 11
            color: Theme.secondaryText
        }
    }
}
