import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls
import QtQuick.Layouts
import Kolvar

// The screen of one pair: the header with its actions, the folders with the
// flow between them, the mode, the changes a sync would make, the options
// and the latest runs. It shows nothing for a pair that does not exist.
Item {
    id: view
    property string pairId
    // True while the alert that confirms moving items to the Trash is open.
    readonly property bool confirmRemovals: confirmation.opened

    PairScreen {
        id: pairScreen
        pairId: view.pairId
    }

    function syncNow() {
        if (pairScreen.requestSync()) confirmation.open()
    }

    Flickable {
        id: scroller
        objectName: "pairScroller"
        anchors.fill: parent
        visible: pairScreen.exists
        contentWidth: width
        contentHeight: column.implicitHeight + 56
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        ColumnLayout {
            id: column
            width: Math.min(880, scroller.width) - 56
            x: (scroller.width - width) / 2
            y: 28
            spacing: 18

            PairHeader {
                Layout.fillWidth: true
                screen: pairScreen
                onSyncRequested: view.syncNow()
            }
            BridgeCard {
                Layout.fillWidth: true
                screen: pairScreen
            }
            ModeCards {
                Layout.fillWidth: true
                screen: pairScreen
            }
            ChangesCard {
                Layout.fillWidth: true
                screen: pairScreen
            }
            OptionsCard {
                Layout.fillWidth: true
                screen: pairScreen
            }
            HistoryCard {
                Layout.fillWidth: true
                visible: pairScreen.showsHistory
                screen: pairScreen
            }
        }
    }

    ConfirmRemovalsDialog {
        id: confirmation
        parent: Overlay.overlay
        heading: pairScreen.confirmationTitle
        message: pairScreen.confirmationMessage
        onSyncConfirmed: pairScreen.confirmSync()
    }
}
