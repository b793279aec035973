import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvar

// The two folder tiles with the flow connector between them and, while a
// sync runs, its progress.
Card {
    id: bridge
    property PairScreen screen: PairScreen {}
    padding: 18

    ColumnLayout {
        width: parent.width
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            FolderTile {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                screen: bridge.screen
                isSource: true
                role: bridge.screen.leftRole
                path: bridge.screen.leftPath
                summary: bridge.screen.leftSummary
            }
            FlowConnector {
                Layout.preferredWidth: 96
                Layout.maximumWidth: 96
                screen: bridge.screen
            }
            FolderTile {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                screen: bridge.screen
                isSource: false
                role: bridge.screen.rightRole
                path: bridge.screen.rightPath
                summary: bridge.screen.rightSummary
            }
        }

        // The progress block slides in from the top while a sync runs.
        Item {
            Layout.fillWidth: true
            Layout.topMargin: bridge.screen.showsProgress ? 0 : -14
            implicitHeight: bridge.screen.showsProgress ? progress.implicitHeight : 0
            clip: true
            Behavior on implicitHeight { NumberAnimation { duration: 350; easing.type: Easing.OutCubic } }
            Behavior on Layout.topMargin { NumberAnimation { duration: 350; easing.type: Easing.OutCubic } }

            ColumnLayout {
                id: progress
                width: parent.width
                y: bridge.screen.showsProgress ? 0 : -implicitHeight
                opacity: bridge.screen.showsProgress ? 1 : 0
                spacing: 6
                Behavior on y { NumberAnimation { duration: 350; easing.type: Easing.OutCubic } }
                Behavior on opacity { NumberAnimation { duration: 250 } }

                ProgressBar {
                    id: bar
                    Layout.fillWidth: true
                    from: 0
                    to: 1
                    value: bridge.screen.progressFraction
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
                        text: bridge.screen.progressPath
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        font.pixelSize: 11
                        color: Theme.secondaryText
                    }
                    Text {
                        text: bridge.screen.progressCount
                        font.pixelSize: 11
                        color: Theme.secondaryText
                    }
                }
            }
        }
    }
}
