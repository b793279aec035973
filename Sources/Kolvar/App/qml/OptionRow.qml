import QtQuick
import QtQuick.Layouts
import Kolvar

// One setting of the options card: a tinted symbol, the title with a line of
// explanation, and the control at the trailing edge.
RowLayout {
    id: row
    property string symbol
    property string title
    property string detail
    default property alias accessory: slot.data
    spacing: 12

    Rectangle {
        Layout.preferredWidth: 26
        Layout.preferredHeight: 26
        radius: 7
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
        Symbol {
            anchors.centerIn: parent
            name: row.symbol
            size: 13
            font.weight: Font.Medium
            color: Theme.accent
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 1
        Text {
            text: row.title
            font.pixelSize: 13
            color: Theme.text
        }
        Text {
            Layout.fillWidth: true
            text: row.detail
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            color: Theme.secondaryText
        }
    }
    Item {
        id: slot
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
    }
}
