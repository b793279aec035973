import QtQuick
import QtQuick.Layouts
import Kolvar

// One counter of the changes card: a dot in the kind's colour, the label,
// and the count, whose digits roll to a new number.
Rectangle {
    id: tile
    property int tone
    property string label
    property string valueText: "0"
    implicitHeight: content.implicitHeight + 24
    implicitWidth: content.implicitWidth + 24
    radius: 10
    color: Qt.rgba(Theme.well.r, Theme.well.g, Theme.well.b, 0.7)

    ColumnLayout {
        id: content
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 4
        RowLayout {
            spacing: 5
            Rectangle {
                Layout.preferredWidth: 7
                Layout.preferredHeight: 7
                radius: 3.5
                color: Theme.dotColors[tile.tone]
            }
            Text {
                text: tile.label
                font.pixelSize: 11
                color: Theme.secondaryText
            }
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: number.implicitHeight
            clip: true
            Text {
                id: number
                text: tile.valueText
                font.pixelSize: 24
                font.weight: Font.DemiBold
                color: Theme.text
            }
            // The new number rolls in from below.
            property string shown: tile.valueText
            onShownChanged: roll.restart()
            NumberAnimation {
                id: roll
                target: number
                property: "y"
                from: number.implicitHeight * 0.6
                to: 0
                duration: 250
                easing.type: Easing.OutCubic
            }
        }
    }
}
