import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Kolvar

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

    ColumnLayout {
        id: form
        anchors.fill: parent
        anchors.margins: 20
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: "Show Kolvar in the menu bar"
                font.pixelSize: 13
                color: Theme.text
            }
            KolvarSwitch {
                checked: AppShell.settings.showMenuBar
                onToggled: AppShell.settings.showMenuBar = checked
            }
        }
        Text {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: "Pairs keep syncing on their schedule and when files change while Kolvar is in the menu bar."
            font.pixelSize: 11
            color: Theme.secondaryText
        }
    }
}
