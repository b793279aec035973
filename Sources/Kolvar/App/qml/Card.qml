import QtQuick
import Qt5Compat.GraphicalEffects
import Kolvar

// The rounded, bordered panel that frames each section of a pair's screen.
// It takes the full width offered; the content sits at the leading edge,
// inset by `padding`.
Item {
    id: card
    property real padding: 16
    default property alias content: holder.data
    implicitHeight: holder.childrenRect.height + 2 * padding
    implicitWidth: holder.childrenRect.width + 2 * padding

    DropShadow {
        anchors.fill: background
        source: background
        color: Qt.rgba(0, 0, 0, 0.04)
        radius: 10
        samples: 21
        verticalOffset: 3
        // Drawn once laid out: a shadow of an item with no size yet asks for a
        // framebuffer of no size, which the graphics driver warns about.
        visible: width > 0 && height > 0
    }
    Rectangle {
        id: background
        anchors.fill: parent
        radius: 16
        color: Theme.panel
        border.color: Theme.hairline
        border.width: 1
    }
    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: card.padding
    }
}
