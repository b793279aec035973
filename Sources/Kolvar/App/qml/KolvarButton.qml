import QtQuick
import QtQuick.Controls.Basic
import Kolvar

// The app's button: `prominent` fills it with the accent, otherwise it is
// borderless text in the accent (or plain text colour with `plain`).
// `symbol` puts an icon before the label. Tab reaches it, a ring shows the
// focus, and Space or Return presses it.
Button {
    id: button
    property bool prominent: false
    property bool plain: false
    property string symbol
    property real textSize: 13
    property color tint: Theme.accent
    property color foreground: prominent ? Theme.textOn(tint) : (plain ? Theme.text : tint)
    // The surface the button sits on, which its focus ring stands out from.
    property color surface: Theme.background

    hoverEnabled: true
    padding: prominent ? 6 : 4
    horizontalPadding: prominent ? 12 : 6
    font.pixelSize: textSize
    font.weight: prominent ? Font.DemiBold : Font.Medium
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    contentItem: Row {
        spacing: 6
        opacity: button.enabled ? 1 : 0.45
        Symbol {
            visible: button.symbol.length > 0
            name: button.symbol
            size: button.textSize
            color: button.foreground
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            visible: button.text.length > 0
            text: button.text
            font: button.font
            color: button.foreground
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        implicitHeight: button.textSize * 2
        radius: button.prominent ? 7 : 6
        color: button.prominent
               ? (button.down ? Qt.darker(button.tint, 1.15) : button.tint)
               : (button.down ? Theme.hairline : (button.hovered && button.enabled ? Theme.well : "transparent"))
        opacity: button.enabled || !button.prominent ? 1 : 0.45
        FocusRing {
            target: button
            cornerRadius: parent.radius
            behind: button.surface
        }
    }
}
