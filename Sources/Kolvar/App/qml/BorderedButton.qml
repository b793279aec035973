import QtQuick
import Kolvar

// A bordered button in the text colour, the size of the pair screen's
// header actions.
KolvarButton {
    id: button
    plain: true
    textSize: 13
    padding: 7
    horizontalPadding: 14
    background: Rectangle {
        implicitHeight: 30
        radius: 7
        color: button.down ? Theme.hairline : (button.hovered && button.enabled ? Theme.well : Theme.panel)
        border.color: Theme.hairline
        border.width: 1
        opacity: button.enabled ? 1 : 0.6
        FocusRing {
            target: button
            cornerRadius: 7
            behind: button.surface
        }
    }
}
