import QtQuick
import QtQuick.Controls.Basic
import Kolvar

// An on/off switch in the accent colour. Tab reaches it, a ring shows the
// focus, and Space or Return flips it.
Switch {
    id: control
    padding: 0
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: { control.toggle(); control.toggled() }
    Keys.onEnterPressed: { control.toggle(); control.toggled() }
    // The surface the switch sits on, which its focus ring stands out from.
    property color surface: Theme.panel
    implicitWidth: 38
    implicitHeight: 22
    indicator: Rectangle {
        x: control.leftPadding
        y: (control.height - height) / 2
        width: 38
        height: 22
        radius: 11
        color: control.checked ? Theme.accent : Theme.well
        border.color: control.checked ? Theme.accent : Theme.hairline
        Behavior on color { ColorAnimation { duration: 120 } }
        Rectangle {
            width: 18
            height: 18
            radius: 9
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: "white"
            border.color: Qt.rgba(0, 0, 0, 0.12)
            Behavior on x { NumberAnimation { duration: 120 } }
        }
        FocusRing {
            target: control
            cornerRadius: 11
            behind: control.surface
        }
    }
    contentItem: Item {}
}
