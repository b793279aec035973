import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvar

ApplicationWindow {
    id: window
    title: "Kolvar"
    width: 1120
    height: 780
    minimumWidth: 860
    minimumHeight: 600
    color: Theme.background
    palette.highlight: Theme.accent
    palette.window: Theme.chrome
    palette.base: Theme.panel
    palette.text: Theme.text
    palette.windowText: Theme.text
    palette.buttonText: Theme.text
    palette.button: Theme.well
    palette.mid: Theme.hairline
    palette.light: Theme.panel
    palette.dark: Theme.secondaryText
    palette.highlightedText: "white"

    onClosing: AppShell.mainWindowClosed()

    menuBar: MenuBar {
        background: Rectangle { color: Theme.chrome }
        delegate: MenuBarItem {
            id: menuBarItem
            contentItem: Text {
                text: menuBarItem.text.replace("&", "")
                font.pixelSize: 13
                color: Theme.text
            }
            background: Rectangle {
                color: menuBarItem.highlighted ? Theme.well : "transparent"
                radius: 4
            }
        }
        KolvarMenu {
            title: "&File"
            Action {
                text: "New Pair"
                shortcut: "Ctrl+N"
                onTriggered: Pairs.newPair()
            }
            KolvarMenuSeparator {}
            Action {
                text: "Settings…"
                shortcut: "Ctrl+,"
                onTriggered: AppShell.openSettings()
            }
            KolvarMenuSeparator {}
            Action {
                text: "Quit Kolvar"
                shortcut: "Ctrl+Q"
                onTriggered: AppShell.quit()
            }
        }
        KolvarMenu {
            title: "&Sync"
            Action {
                text: "Sync All"
                shortcut: "Shift+Ctrl+S"
                onTriggered: Pairs.syncAll()
            }
        }
    }

    header: ToolBar {
        height: 46
        background: Rectangle {
            color: Theme.chrome
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.hairline
            }
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 12
            Text {
                text: "Kolvar"
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Item { Layout.fillWidth: true }
            KolvarButton {
                id: syncAllButton
                text: "Sync All"
                symbol: "arrow.triangle.2.circlepath"
                enabled: Pairs.canSyncAll
                onClicked: Pairs.syncAll()
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: "Sync every pair now"
            }
        }
    }

    ContentView {
        anchors.fill: parent
    }
}
