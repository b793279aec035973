import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvar

// One pair in a list: its mode tile, name, status line and dot.
RowLayout {
    id: row
    property string name
    property string status
    property string modeSymbol
    property int dotTone
    property bool busy
    property bool selected: false

    spacing: 10

    Rectangle {
        Layout.preferredWidth: 26
        Layout.preferredHeight: 26
        Layout.topMargin: 3
        Layout.bottomMargin: 3
        radius: 7
        color: row.selected ? Qt.rgba(1, 1, 1, 0.22)
                            : Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14)
        Symbol {
            anchors.centerIn: parent
            name: row.modeSymbol
            size: 12
            font.weight: Font.DemiBold
            color: row.selected ? "white" : Theme.accent
        }
    }
    ColumnLayout {
        spacing: 1
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        Text {
            id: nameText
            Layout.fillWidth: true
            text: row.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 13
            color: row.selected ? "white" : Theme.text
            // A name cut short is shown whole on hover.
            HoverHandler { id: nameHover }
            ToolTip.visible: nameHover.hovered && nameText.truncated
            ToolTip.text: row.name
            ToolTip.delay: 600
        }
        Text {
            Layout.fillWidth: true
            text: row.status
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 11
            color: row.selected ? Qt.rgba(1, 1, 1, 0.78) : Theme.secondaryText
        }
    }
    StatusDot {
        Layout.leftMargin: 4
        tone: row.dotTone
        busy: row.busy
        onSelection: row.selected
    }
}
