import QtQuick
import QtQuick.Layouts
import Kolvar

// Stands in for the selected pair's screen until that screen exists: the
// pair's name and its two folders, each with a way to choose it.
Item {
    id: placeholder

    component FolderRow: RowLayout {
        id: row
        property string title
        property string path
        signal choose()
        Layout.fillWidth: true
        spacing: 10
        Symbol {
            name: "folder.fill"
            size: 15
            color: Theme.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Text {
                text: row.title
                font.pixelSize: 11
                color: Theme.secondaryText
            }
            Text {
                Layout.fillWidth: true
                text: row.path.length > 0 ? row.path : "Not chosen"
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                font.pixelSize: 13
                color: row.path.length > 0 ? Theme.text : Theme.secondaryText
            }
        }
        KolvarButton {
            text: "Choose…"
            onClicked: row.choose()
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(560, parent.width - 80)
        spacing: 14

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: Pairs.selectedName
            textFormat: Text.PlainText
            font.pixelSize: 22
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Card {
            Layout.fillWidth: true
            padding: 16
            ColumnLayout {
                width: parent.width
                spacing: 10
                FolderRow {
                    title: "Source"
                    path: Pairs.selectedLeftPath
                    onChoose: AppShell.chooseFolder("Use Folder", path,
                                                    folder => Pairs.chooseSource(Pairs.selection, folder))
                }
                FolderRow {
                    title: "Destination"
                    path: Pairs.selectedRightPath
                    onChoose: AppShell.chooseFolder("Use Folder", path,
                                                    folder => Pairs.chooseDestination(Pairs.selection, folder))
                }
            }
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "The pair's mode, changes and history will show here."
            font.pixelSize: 12
            color: Theme.secondaryText
        }
    }
}
