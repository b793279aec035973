import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvar

// One folder of the pair: its role, name, path and what the last scan found
// there; or, without a folder, an invitation to choose or drop one. Clicking
// asks for a folder (chooseRequested); a drop goes to dropHandler.
AbstractButton {
    id: tile
    property string role
    property string path
    property string summary
    property bool targeted: dropArea.containsDrag
    readonly property bool chosen: path.length > 0
    property string folderName
    property string displayPath
    property string tooltip
    // Takes the dropped URLs and answers whether they were taken.
    property var dropHandler: (urls) => false
    // The source (left) tile; else the destination (right) one.
    property bool isSource: true
    signal chooseRequested()

    hoverEnabled: true
    padding: 14
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    onClicked: chooseRequested()
    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: tile.tooltip

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: Theme.well
            opacity: tile.hovered || tile.targeted ? 1 : 0.7
        }
        DashedOutline {
            anchors.fill: parent
            radius: 12
            color: tile.targeted ? Theme.accent
                   : (tile.chosen ? "transparent"
                                  : Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.35))
            lineWidth: tile.targeted ? 2 : 1
            dash: tile.targeted || tile.chosen ? 0 : 5
            gap: 4
        }
        FocusRing {
            target: tile
            cornerRadius: 12
            behind: Theme.panel
        }
    }

    contentItem: ColumnLayout {
        spacing: 10

        Text {
            text: tile.role.toUpperCase()
            font.pixelSize: 10
            font.weight: Font.DemiBold
            font.letterSpacing: 0.8
            color: Theme.secondaryText
        }

        RowLayout {
            visible: tile.chosen
            Layout.fillWidth: true
            spacing: 12
            Symbol {
                Layout.preferredWidth: 44
                Layout.preferredHeight: 44
                name: "folder.fill"
                size: 34
                color: Theme.accent
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: tile.folderName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                Text {
                    Layout.fillWidth: true
                    text: tile.displayPath
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    font.pixelSize: 11
                    color: Theme.secondaryText
                }
            }
        }
        Text {
            visible: tile.chosen
            text: tile.summary
            font.pixelSize: 11
            color: Theme.secondaryText
        }

        RowLayout {
            visible: !tile.chosen
            Layout.preferredHeight: 44
            spacing: 10
            Symbol {
                name: "folder.badge.plus"
                size: 26
                font.weight: Font.Light
                color: Theme.accent
            }
            ColumnLayout {
                spacing: 2
                Text {
                    text: qsTr("Choose a folder")
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                Text {
                    text: qsTr("or drop one here")
                    font.pixelSize: 11
                    color: Theme.secondaryText
                }
            }
        }
        // Keeps the empty tile as tall as a chosen one.
        Text {
            visible: !tile.chosen
            text: " "
            font.pixelSize: 11
        }
    }

    DropArea {
        id: dropArea
        anchors.fill: parent
        keys: ["text/uri-list"]
        onDropped: (drop) => {
            if (tile.dropHandler(drop.urls)) drop.accept(Qt.CopyAction)
        }
    }
}
