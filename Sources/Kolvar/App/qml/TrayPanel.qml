import QtQuick
import QtQuick.Window
import Kolvar

// The frameless window that holds the tray panel, opened beside the tray
// icon and closed again when it loses focus.
Window {
    id: window
    title: qsTr("Kolvar Panel")
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    width: 320
    height: panel.implicitHeight
    color: "transparent"

    signal openRequested()

    onActiveChanged: if (!active && visible) hide()

    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: window.hide()
    }

    // Shows the panel with a corner at `anchor`, kept on its screen.
    function showAt(anchor) {
        const area = screen ? Qt.rect(screen.virtualX, screen.virtualY, screen.width, screen.height)
                            : Qt.rect(0, 0, 10000, 10000)
        x = Math.max(area.x, Math.min(anchor.x - width / 2, area.x + area.width - width))
        y = anchor.y + height > area.y + area.height ? anchor.y - height : anchor.y
        y = Math.max(area.y, y)
        show()
        raise()
        requestActivate()
    }

    MenuBarPanel {
        id: panel
        anchors.fill: parent
        onOpenRequested: {
            window.hide()
            window.openRequested()
        }
    }
}
