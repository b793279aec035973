import QtQuick
import QtQuick.Controls.Basic
import Kolvar

// A hairline between groups of a KolvarMenu.
MenuSeparator {
    topPadding: 4
    bottomPadding: 4
    contentItem: Rectangle {
        implicitHeight: 1
        color: Theme.hairline
    }
}
