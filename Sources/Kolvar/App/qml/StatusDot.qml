import QtQuick
import Kolvar

// A pair's coloured dot; it breathes between full and 35% opacity while the
// pair is busy.
Rectangle {
    id: dot
    property int tone
    property bool busy
    // On a selected row the dot keeps a light rim, so that an accent dot
    // stays visible on the accent selection.
    property bool onSelection: false
    width: 7
    height: 7
    radius: 3.5
    color: Theme.dotColors[tone]
    border.width: onSelection ? 1 : 0
    border.color: Qt.rgba(1, 1, 1, 0.85)

    SequentialAnimation on opacity {
        running: dot.busy
        loops: Animation.Infinite
        NumberAnimation { to: 0.35; duration: 700; easing.type: Easing.InOutQuad }
        NumberAnimation { to: 1; duration: 700; easing.type: Easing.InOutQuad }
    }
    onBusyChanged: if (!busy) settle.restart()
    NumberAnimation { id: settle; target: dot; property: "opacity"; to: 1; duration: 250 }
}
