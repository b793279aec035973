import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvar

// The list of pairs: selection, drag reordering, a context menu per pair,
// and the "New Pair" button along the bottom. From the keyboard: Tab
// reaches the list, the arrow keys select, the Menu key (or Shift+F10)
// opens the selected pair's menu.
Rectangle {
    id: sidebar
    color: Theme.sidebar

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ListView {
            id: list
            objectName: "pairList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: Pairs
            currentIndex: Pairs.selectedIndex
            topMargin: 8
            bottomMargin: 8
            boundsBehavior: Flickable.StopAtBounds
            activeFocusOnTab: true
            keyNavigationEnabled: false

            // Moves the selection by `step` rows; the model keeps it.
            function selectBeside(step) {
                const row = list.itemAtIndex(Math.max(0, Math.min(list.count - 1, list.currentIndex + step)))
                if (row) Pairs.selection = row.pairId
            }
            Keys.onUpPressed: selectBeside(-1)
            Keys.onDownPressed: selectBeside(1)
            Keys.onPressed: (event) => {
                const menuKey = event.key === Qt.Key_Menu
                              || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))
                if (menuKey && list.currentItem) {
                    list.currentItem.openMenu()
                    event.accepted = true
                }
            }
            header: Text {
                text: qsTr("Pairs")
                leftPadding: 18
                topPadding: 6
                bottomPadding: 6
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: Theme.secondaryText
            }

            delegate: Item {
                id: slot
                required property int index
                required property string pairId
                required property string name
                required property string status
                required property string modeSymbol
                required property int dotTone
                required property bool busy
                required property bool hasLeft
                required property bool hasRight
                required property bool hasBothFolders
                required property string leftPath
                required property string rightPath
                readonly property bool selected: ListView.isCurrentItem

                function openMenu() {
                    contextMenu.popup(card, 24, card.height / 2)
                }

                width: ListView.view.width
                height: rowBody.implicitHeight + 10
                z: dragArea.drag.active ? 2 : 1

                Rectangle {
                    id: card
                    width: slot.width - 16
                    x: 8
                    height: slot.height
                    radius: 7
                    color: slot.selected ? Theme.selection
                           : (dragArea.drag.active ? Theme.well
                              : (dragArea.containsMouse ? Theme.hairline : "transparent"))
                    PairRow {
                        id: rowBody
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 10
                        name: slot.name
                        status: slot.status
                        modeSymbol: slot.modeSymbol
                        dotTone: slot.dotTone
                        busy: slot.busy
                        selected: slot.selected
                    }
                    FocusRing {
                        target: card
                        cornerRadius: 7
                        behind: Theme.sidebar
                        shown: slot.selected && list.activeFocus
                    }
                }

                MouseArea {
                    id: dragArea
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    drag.target: card
                    drag.axis: Drag.YAxis
                    drag.threshold: 6
                    onPressed: (mouse) => {
                        Pairs.selection = slot.pairId
                        if (mouse.button === Qt.RightButton) contextMenu.popup(dragArea, mouse.x, mouse.y)
                    }
                    onReleased: {
                        const offset = card.y
                        card.y = 0
                        const to = Pairs.dropRow(slot.index, offset, slot.height)
                        if (to !== slot.index) Pairs.movePair(slot.index, to)
                    }
                }

                KolvarMenu {
                    id: contextMenu
                    KolvarMenuItem {
                        text: qsTr("Sync Now")
                        enabled: slot.hasBothFolders && !AppShell.storeOwned
                        onTriggered: Pairs.syncNow(slot.pairId)
                    }
                    KolvarMenuItem {
                        text: qsTr("Show Source in Files")
                        enabled: slot.hasLeft
                        onTriggered: AppShell.reveal(slot.leftPath)
                    }
                    KolvarMenuItem {
                        text: qsTr("Show Destination in Files")
                        enabled: slot.hasRight
                        onTriggered: AppShell.reveal(slot.rightPath)
                    }
                    KolvarMenuSeparator {}
                    KolvarMenuItem {
                        text: qsTr("Delete Pair…")
                        destructive: true
                        enabled: !AppShell.storeOwned
                        onTriggered: ApplicationWindow.window.askToDelete(slot.pairId)
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.hairline
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            KolvarButton {
                text: qsTr("New Pair")
                symbol: "plus"
                surface: Theme.sidebar
                enabled: !AppShell.storeOwned
                onClicked: Pairs.newPair()
            }
            Item { Layout.fillWidth: true }
        }
    }
}
