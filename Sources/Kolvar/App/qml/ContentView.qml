import QtQuick
import QtQuick.Controls.Basic
import Kolvar

// The main window's content: the sidebar beside the selected pair's screen,
// or the welcome screen when no pair is selected.
SplitView {
    orientation: Qt.Horizontal

    // Sync Now from the menu: as the pair screen's button does it, asking
    // first where the screen would.
    function syncSelected() {
        if (detail.item && detail.item.syncNow) detail.item.syncNow()
    }

    handle: Rectangle {
        implicitWidth: 1
        color: Theme.hairline
    }

    Sidebar {
        SplitView.minimumWidth: 220
        SplitView.preferredWidth: 248
        SplitView.maximumWidth: 320
    }

    Rectangle {
        SplitView.fillWidth: true
        color: Theme.background
        // Another process owns the stored pairs: nothing here may change them.
        enabled: !AppShell.storeOwned

        // A new selection builds a fresh screen, so nothing transient of the
        // previous pair's screen carries over.
        Loader {
            id: detail
            anchors.fill: parent
            sourceComponent: Pairs.hasSelectedPair ? pairScreen : welcome
            readonly property string shownPair: Pairs.selection
            onShownPairChanged: {
                active = false
                active = true
            }
        }
        Component {
            id: welcome
            Welcome {}
        }
        Component {
            id: pairScreen
            PairView {
                pairId: Pairs.selection
            }
        }
    }
}
