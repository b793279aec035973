import QtQuick
import QtQuick.Controls.Basic
import Kolvar

// A pop-up menu in the app's palette, with compact items.
Menu {
    id: menu
    // Kept off the window's edges.
    margins: 6
    topPadding: 5
    bottomPadding: 5
    delegate: KolvarMenuItem {}
    background: Rectangle {
        implicitWidth: 220
        radius: 8
        color: Theme.panel
        border.color: Theme.hairline
    }
}
