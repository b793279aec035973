import QtQuick
import Kolvar

// The drawn application icon, `size` points on a side; its shadow spills
// over the neighbours as a shadow does.
Item {
    id: icon
    property real size: 104
    implicitWidth: size
    implicitHeight: size

    AppIconArtwork {
        iconSize: icon.size
        x: -margin
        y: -margin
        width: implicitWidth
        height: implicitHeight
    }
}
