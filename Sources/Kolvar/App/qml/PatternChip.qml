import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvar

// One exclusion pattern as a capsule with a button that removes it.
Rectangle {
    id: chip
    property string pattern
    signal removeRequested()
    implicitWidth: line.implicitWidth + 18
    implicitHeight: line.implicitHeight + 10
    radius: height / 2
    color: Theme.well

    RowLayout {
        id: line
        anchors.centerIn: parent
        spacing: 4
        Text {
            text: chip.pattern
            textFormat: Text.PlainText
            font.family: "monospace"
            font.pixelSize: 11
            color: Theme.text
        }
        AbstractButton {
            implicitWidth: 12
            implicitHeight: 12
            onClicked: chip.removeRequested()
            contentItem: Symbol {
                name: "xmark"
                size: 8
                font.weight: Font.Bold
                color: Theme.secondaryText
            }
        }
    }
}
