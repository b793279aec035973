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
            id: removeButton
            implicitWidth: 12
            implicitHeight: 12
            focusPolicy: Qt.StrongFocus
            Accessible.name: qsTr("Remove %1").arg(chip.pattern)
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: chip.removeRequested()
            background: FocusRing {
                target: removeButton
                gap: 0
                cornerRadius: 6
                behind: Theme.well
            }
            contentItem: Symbol {
                name: "xmark"
                size: 8
                font.weight: Font.Bold
                color: Theme.secondaryText
            }
        }
    }
}
