import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvar

// Items named one by one, each with its mark and reason (NoteRows): on the
// pair screen after a run or a comparison, and in an opened history row.
// The path elides in its middle, with the whole path in a tooltip.
ColumnLayout {
    id: list
    property var notes: []
    // Said above the rows; none in a history row, whose summary says it.
    property string title
    visible: notes.length > 0
    spacing: 6

    Text {
        visible: list.title.length > 0
        Layout.fillWidth: true
        Layout.topMargin: 4
        text: list.title
        wrapMode: Text.Wrap
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: Theme.text
    }

    Repeater {
        model: list.notes
        delegate: RowLayout {
            id: row
            required property var modelData
            Layout.fillWidth: true
            spacing: 8
            Symbol {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 1
                visible: row.modelData.symbol.length > 0
                name: row.modelData.symbol
                size: 13
                color: Theme.dotColors[row.modelData.tone]
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                Text {
                    id: pathText
                    Layout.fillWidth: true
                    text: row.modelData.path
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    font.pixelSize: 12
                    color: Theme.text
                    HoverHandler { id: pathHover }
                    ToolTip.visible: pathHover.hovered && pathText.truncated
                    ToolTip.text: row.modelData.path
                    ToolTip.delay: 400
                }
                Text {
                    visible: text.length > 0
                    Layout.fillWidth: true
                    text: row.modelData.reason
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 11
                    color: Theme.secondaryText
                }
            }
        }
    }
}
