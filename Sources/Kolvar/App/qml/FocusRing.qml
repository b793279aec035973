import QtQuick
import Kolvar

// The ring around a control that has the keyboard focus (reached with Tab),
// drawn just outside the control's edge.
Rectangle {
    property Item target: parent
    property real cornerRadius: 6
    // Controls say when their focus came from the keyboard; other items
    // set this themselves.
    property bool shown: target && target.visualFocus === true
    anchors.fill: parent
    anchors.margins: -3
    radius: cornerRadius + 3
    color: "transparent"
    border.color: Theme.accent
    border.width: 2
    visible: shown
}
