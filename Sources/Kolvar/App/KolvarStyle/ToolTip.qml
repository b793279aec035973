import QtQuick
import QtQuick.Templates as T
import Kolvar

// Every tooltip of the app, in its palette: a small rounded panel that fades
// in. It stays hidden while a dialog or an alert is open, which would
// otherwise sit under a tooltip its control left showing.
T.ToolTip {
    id: tip
    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 6
    implicitWidth: Math.min(320, contentItem.implicitWidth + leftPadding + rightPadding)
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    margins: 6
    horizontalPadding: 9
    verticalPadding: 5
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent
    opacity: AppShell.dialogOpen ? 0 : 1

    contentItem: Text {
        text: tip.text
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Theme.text
    }
    background: Rectangle {
        radius: 6
        color: Theme.panel
        border.color: Theme.hairline
        // A second, softer edge keeps the panel apart from a panel-coloured card.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -1
            z: -1
            radius: 7
            color: Qt.rgba(0, 0, 0, 0.12)
        }
    }
}
