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
        model: Pairs.appModel
        pairId: view.pairId
    }

    // "Sync Now" asks first when the plan on screen moves items to the
    // Trash; otherwise the sync starts at once.
    function syncNow() {
        if (!pairScreen.header.canSync) return
        if (pairScreen.header.needsConfirmation) confirmation.open()
        else pairScreen.model.sync(pairScreen.pairId, pairScreen.manualTrigger)
    }

    // A control reached with Tab (or given the focus otherwise) below or
    // above the fold is scrolled into view.
    function isOnScreen(item) {
        for (let step = item; step; step = step.parent) {
            if (step === scroller.contentItem) return true
        }
        return false
    }
    Connections {
        target: view.Window.window
        function onActiveFocusItemChanged() {
            const item = view.Window.activeFocusItem
            if (!item || !view.isOnScreen(item)) return
            const top = item.mapToItem(scroller.contentItem, 0, 0).y
            scroller.contentY = pairScreen.contentYToShow(top, top + item.height, scroller.contentY, scroller.height,
                                                          scroller.contentHeight, 16)
        }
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
                state: pairScreen.header
                onSyncRequested: view.syncNow()
            }
            BridgeCard {
                Layout.fillWidth: true
                screen: pairScreen
                state: pairScreen.bridge
            }
            ModeCards {
                Layout.fillWidth: true
                screen: pairScreen
                mode: pairScreen.bridge.mode
            }
            ChangesCard {
                Layout.fillWidth: true
                screen: pairScreen
                state: pairScreen.changesCard
            }
            OptionsCard {
                Layout.fillWidth: true
                screen: pairScreen
                state: pairScreen.options
                excludes: pairScreen.excludes
            }
            HistoryCard {
                Layout.fillWidth: true
                visible: pairScreen.header.showsHistory
                history: pairScreen.history
            }
        }
    }

    ConfirmRemovalsDialog {
        id: confirmation
        parent: Overlay.overlay
        heading: pairScreen.header.confirmationTitle
        message: pairScreen.header.confirmationMessage
        warns: pairScreen.header.confirmationWarns
        tone: pairScreen.header.confirmationTone
        onSyncConfirmed: pairScreen.model.syncConfirmed(pairScreen.pairId)
    }
}
