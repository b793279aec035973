import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls
import QtQuick.Layouts
import Kolvar

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: Pairs.windowTitle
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

    // The control that last had the focus outside the menus and dialogs: a
    // question gives the focus back to it when it closes, also when a menu
    // asked the question and took the focus meanwhile.
    property Item lastControl: null
    function inPopup(item) {
        for (let step = item; step; step = step.parent) {
            if (step === Overlay.overlay) return true
        }
        return false
    }
    onActiveFocusItemChanged: {
        if (activeFocusItem && activeFocusItem !== contentItem && !inPopup(activeFocusItem))
            lastControl = activeFocusItem
    }

    // Asks before deleting the pair `pairId` (upper-case id text): from the
    // File menu, the sidebar's menu and the pair's header menu.
    // The question opens once a menu that asked for it has closed and given
    // back the focus, so that the focus returns there after the question.
    function askToDelete(pairId) {
        if (pairId.length > 0 && !AppShell.storeOwned) Qt.callLater(deleteDialog.ask, pairId)
    }

    menuBar: MenuBar {
        objectName: "menuBar"
        background: Rectangle { color: Theme.chrome }
        delegate: MenuBarItem {
            id: menuBarItem
            contentItem: Text {
                text: menuBarItem.text.replace("&", "")
                font.pixelSize: 13
                color: Theme.text
            }
            // Marked while its menu is open, under the pointer or reached
            // from the keyboard; not once its menu has closed.
            background: Rectangle {
                color: (menuBarItem.menu && menuBarItem.menu.visible) || menuBarItem.hovered
                       || menuBarItem.visualFocus ? Theme.well : "transparent"
                radius: 4
                // The menu's name reached from the keyboard, its menu closed.
                FocusRing {
                    target: menuBarItem
                    gap: 0
                    cornerRadius: 4
                    behind: Theme.chrome
                    shown: menuBarItem.visualFocus && !(menuBarItem.menu && menuBarItem.menu.visible)
                }
            }
        }
        KolvarMenu {
            title: qsTr("&File")
            Action {
                text: qsTr("New Pair")
                shortcut: "Ctrl+N"
                enabled: !AppShell.storeOwned
                onTriggered: Pairs.newPair()
            }
            Action {
                text: qsTr("Delete Pair…")
                shortcut: "Ctrl+Delete"
                enabled: Pairs.hasSelectedPair && !AppShell.storeOwned
                onTriggered: window.askToDelete(Pairs.selection)
            }
            KolvarMenuSeparator {}
            Action {
                text: qsTr("Settings…")
                shortcut: "Ctrl+,"
                onTriggered: AppShell.openSettings()
            }
            KolvarMenuSeparator {}
            Action {
                text: qsTr("Quit Kolvar")
                shortcut: "Ctrl+Q"
                onTriggered: AppShell.quit()
            }
        }
        KolvarMenu {
            title: qsTr("&Sync")
            Action {
                text: qsTr("Sync Now")
                shortcut: "Ctrl+S"
                enabled: Pairs.canSyncSelected
                onTriggered: content.syncSelected()
            }
            Action {
                text: qsTr("Compare")
                shortcut: "Ctrl+R"
                enabled: Pairs.canCompareSelected
                onTriggered: Pairs.appModel.preview(Pairs.selection)
            }
            KolvarMenuSeparator {}
            Action {
                text: qsTr("Sync All")
                shortcut: "Shift+Ctrl+S"
                enabled: Pairs.canSyncAll && !AppShell.storeOwned
                onTriggered: Pairs.syncAll()
            }
        }
    }

    DeletePairDialog {
        id: deleteDialog
        parent: Overlay.overlay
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
            Item { Layout.fillWidth: true }
            KolvarButton {
                id: syncAllButton
                objectName: "syncAllButton"
                text: qsTr("Sync All")
                symbol: "arrow.triangle.2.circlepath"
                surface: Theme.chrome
                enabled: Pairs.canSyncAll && !AppShell.storeOwned
                onClicked: Pairs.syncAll()
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: qsTr("Sync every pair now")
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // While another process owns the stored pairs, its notice; the
        // pairs can be looked at but not changed or run from here.
        Rectangle {
            objectName: "storeOwnerBanner"
            Layout.fillWidth: true
            visible: AppShell.storeOwned
            implicitHeight: notice.implicitHeight + 20
            color: Qt.rgba(Theme.conflict.r, Theme.conflict.g, Theme.conflict.b, 0.16)
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 10
                Symbol {
                    name: "exclamationmark.triangle.fill"
                    size: 15
                    color: Theme.text
                }
                Text {
                    id: notice
                    Layout.fillWidth: true
                    text: AppShell.storeOwnerNotice
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font.pixelSize: 12
                    color: Theme.text
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.hairline
            }
        }
        ContentView {
            id: content
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
