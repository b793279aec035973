import QtQuick
import Kolvar

// A small indeterminate spinner: eight dots around a circle, fading behind
// the one that leads.
Item {
    id: spinner
    property color color: Theme.secondaryText
    property bool running: visible
    implicitWidth: 16
    implicitHeight: 16

    Repeater {
        model: 8
        delegate: Rectangle {
            required property int index
            width: spinner.width * 0.18
            height: width
            radius: width / 2
            color: spinner.color
            opacity: 0.2 + 0.8 * index / 7
            x: spinner.width / 2 - width / 2 + Math.cos(index / 8 * 2 * Math.PI) * (spinner.width / 2 - width / 2)
            y: spinner.height / 2 - height / 2 + Math.sin(index / 8 * 2 * Math.PI) * (spinner.height / 2 - height / 2)
        }
    }
    RotationAnimator on rotation {
        running: spinner.running
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
    }
}
