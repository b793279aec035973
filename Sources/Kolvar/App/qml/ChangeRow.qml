import QtQuick
import QtQuick.Layouts
import Kolvar

// One planned change: the kind's symbol, file or folder, the path, the
// arrow towards the side it changes (two-way only) and the size.
Item {
    id: row
    property int index: 0
    property string path
    property string symbol
    property int tone
    property string itemSymbol: "doc"
    property string arrow
    property string size
    implicitHeight: line.implicitHeight + 14

    Rectangle {
        visible: row.index > 0
        width: parent.width
        height: 1
        color: Theme.hairline
        opacity: 0.5
    }
    RowLayout {
        id: line
        x: 12
        width: parent.width - 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Symbol {
            name: row.symbol
            size: 14
            color: Theme.dotColors[row.tone]
        }
        Symbol {
            Layout.preferredWidth: 14
            name: row.itemSymbol
            size: 11
            color: Theme.secondaryText
        }
        Text {
            Layout.fillWidth: true
            text: row.path
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            maximumLineCount: 1
            font.pixelSize: 12
            color: Theme.text
        }
        Symbol {
            visible: row.arrow.length > 0
            name: row.arrow
            size: 10
            font.weight: Font.Bold
            color: Theme.secondaryText
        }
        Text {
            Layout.preferredWidth: 70
            horizontalAlignment: Text.AlignRight
            text: row.size
            font.pixelSize: 11
            color: Theme.secondaryText
        }
    }
}
