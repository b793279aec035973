import QtQuick
import Kolvar

// The ring around a control that has the keyboard focus (reached with Tab),
// drawn just outside the control's edge with a gap of the surface around
// it, in the colour Theme.focusRing gives for that surface.
Rectangle {
    id: ring
    property Item target: parent
    property real cornerRadius: 6
    // The surface around the control, one of the Theme's colours, so that
    // the ring follows a switch of appearance.
    property color behind: Theme.background
    // The room between the control's edge and the ring.
    property real gap: 2
    // Controls say when their focus came from the keyboard; other items
    // set this themselves.
    property bool shown: target && target.visualFocus === true
    anchors.fill: parent
    anchors.margins: -(gap + border.width)
    radius: cornerRadius + gap + border.width
    color: "transparent"
    border.color: Theme.focusRing(behind)
    border.width: 2
    visible: shown
}
