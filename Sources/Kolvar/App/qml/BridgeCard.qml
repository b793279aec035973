import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvar

// The two folder tiles with the flow connector between them and, while a
// sync runs, its progress.
Card {
    id: bridge
    property bridgeState state
    // Where the tiles and the swap button act; none in a preview.
    property PairScreen screen: null
    padding: 18

    // A chosen or dropped folder; "" (not a local folder) changes nothing.
    // A new source names a pair that is still called "New pair".
    function choose(isSource, path) {
        if (path.length === 0) return
        if (!isSource) {
            screen.model.setRightPath(screen.pairId, path)
            return
        }
        const name = screen.nameForSource(path)
        screen.model.setLeftPath(screen.pairId, path)
        if (name.length > 0) screen.model.setName(screen.pairId, name)
    }
    // A drop on a tile: true, and the folder chosen, when the first dropped
    // item is a folder.
    function drop(isSource, urls) {
        const folder = screen.droppedFolder(urls)
        choose(isSource, folder)
        return folder.length > 0
    }

    ColumnLayout {
        width: parent.width
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            FolderTile {
                objectName: "sourceTile"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                isSource: true
                role: bridge.state.leftRole
                path: bridge.state.leftPath
                folderName: bridge.state.leftName
                displayPath: bridge.state.leftDisplayPath
                tooltip: bridge.state.leftTooltip
                summary: bridge.state.leftSummary
                onChooseRequested: AppShell.chooseFolder(qsTr("Use Folder"), bridge.state.leftPath, folder => bridge.choose(true, bridge.screen.chosenFolder(folder)))
                dropHandler: (urls) => bridge.drop(true, urls)
            }
            FlowConnector {
                Layout.preferredWidth: 96
                Layout.maximumWidth: 96
                state: bridge.state
                onSwapRequested: bridge.screen.model.swapFolders(bridge.screen.pairId)
            }
            FolderTile {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                isSource: false
                role: bridge.state.rightRole
                path: bridge.state.rightPath
                folderName: bridge.state.rightName
                displayPath: bridge.state.rightDisplayPath
                tooltip: bridge.state.rightTooltip
                summary: bridge.state.rightSummary
                onChooseRequested: AppShell.chooseFolder(qsTr("Use Folder"), bridge.state.rightPath, folder => bridge.choose(false, bridge.screen.chosenFolder(folder)))
                dropHandler: (urls) => bridge.drop(false, urls)
            }
        }

        // The progress block slides in from the top while a sync runs.
        Item {
            Layout.fillWidth: true
            Layout.topMargin: bridge.state.showsProgress ? 0 : -14
            implicitHeight: bridge.state.showsProgress ? progress.implicitHeight : 0
            clip: true
            Behavior on implicitHeight { NumberAnimation { duration: 350; easing.type: Easing.OutCubic } }
            Behavior on Layout.topMargin { NumberAnimation { duration: 350; easing.type: Easing.OutCubic } }

            ColumnLayout {
                id: progress
                width: parent.width
                y: bridge.state.showsProgress ? 0 : -implicitHeight
                opacity: bridge.state.showsProgress ? 1 : 0
                spacing: 6
                Behavior on y { NumberAnimation { duration: 350; easing.type: Easing.OutCubic } }
                Behavior on opacity { NumberAnimation { duration: 250 } }

                ProgressBar {
                    id: bar
                    Layout.fillWidth: true
                    from: 0
                    to: 1
                    value: bridge.state.progressFraction
                    background: Rectangle {
                        implicitHeight: 6
                        radius: 3
                        color: Theme.well
                    }
                    contentItem: Item {
                        implicitHeight: 6
                        Rectangle {
                            width: bar.visualPosition * parent.width
                            height: parent.height
                            radius: 3
                            color: Theme.accent
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        Layout.fillWidth: true
                        text: bridge.state.progressPath
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        font.pixelSize: 11
                        color: Theme.secondaryText
                    }
                    Text {
                        text: bridge.state.progressCount
                        font.pixelSize: 11
                        color: Theme.secondaryText
                    }
                }
            }
        }
    }
}
