import QtQuick
import QtQuick.Controls.Basic
import Kolvar

// A pop-up picker in the app's palette. Tab reaches it and shows the ring;
// Space, Return or the arrow keys open it or pick.
ComboBox {
    id: picker
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: if (!popup.visible) popup.open()
    Keys.onEnterPressed: if (!popup.visible) popup.open()
    implicitWidth: 170
    implicitHeight: 26
    font.pixelSize: 13

    contentItem: Text {
        leftPadding: 10
        rightPadding: picker.indicator.width + 6
        text: picker.displayText
        font: picker.font
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    indicator: Text {
        x: picker.width - width - 6
        y: (picker.height - height) / 2
        text: "unfold_more"
        font.family: Symbols.fontFamily
        font.pixelSize: 14
        color: Theme.secondaryText
    }
    background: Rectangle {
        radius: 6
        color: picker.pressed ? Theme.well : Theme.panel
        border.color: Theme.hairline
        border.width: 1
        FocusRing {
            target: picker
            cornerRadius: 6
            behind: Theme.panel
        }
    }
    delegate: ItemDelegate {
        id: entry
        required property int index
        required property string modelData
        width: picker.width
        height: 26
        highlighted: picker.highlightedIndex === index
        contentItem: Text {
            text: entry.modelData
            font: picker.font
            color: entry.highlighted ? Theme.onAccent : Theme.text
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            anchors.fill: parent
            anchors.margins: 2
            radius: 4
            color: entry.highlighted ? Theme.accent : "transparent"
        }
    }
    popup.background: Rectangle {
        radius: 7
        color: Theme.panel
        border.color: Theme.hairline
    }
}
