import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls
import QtQuick.Layouts
import Kolvar

// Asks before a manual sync moves items to the Trash: "Sync" goes ahead,
// "Cancel" (or Escape) leaves everything as it is. When the plan removes
// many items (`warns`), a warning symbol stands in for the app's icon, and
// the symbol and "Sync" take the colour of `tone` (a DotTone). It opens with
// Cancel focused, and gives the focus back to where it was when it closes.
Dialog {
    id: dialog
    objectName: "confirmRemovalsDialog"
    property string heading
    property string message
    property bool warns: false
    property int tone: 0
    signal syncConfirmed()

    modal: true
    width: 380
    padding: 22
    topPadding: 20
    anchors.centerIn: parent
    closePolicy: Popup.CloseOnEscape
    // The item that had the focus before the dialog opened.
    property Item returnFocus: null
    onAboutToShow: {
        const window = ApplicationWindow.window
        returnFocus = window && window.lastControl ? window.lastControl : Window.activeFocusItem
    }
    onOpened: cancelButton.forceActiveFocus(Qt.TabFocusReason)
    // The control may have the focus back already, given by the closing
    // pop-up without a ring: it is marked as reached from the keyboard.
    onClosed: {
        if (!returnFocus) return
        returnFocus.forceActiveFocus(Qt.TabFocusReason)
        if (returnFocus.focusReason !== undefined) returnFocus.focusReason = Qt.TabFocusReason
    }

    background: Rectangle {
        radius: 12
        color: Theme.panel
        border.color: Theme.hairline
    }
    Overlay.modal: Rectangle {
        color: Theme.scrim
    }

    contentItem: ColumnLayout {
        spacing: 8
        AppIconView {
            visible: !dialog.warns
            size: 52
            Layout.alignment: Qt.AlignHCenter
        }
        Symbol {
            visible: dialog.warns
            name: "exclamationmark.triangle.fill"
            size: 40
            color: Theme.dotColors[dialog.tone]
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            Layout.fillWidth: true
            Layout.topMargin: 4
            horizontalAlignment: Text.AlignHCenter
            text: dialog.heading
            wrapMode: Text.WordWrap
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: dialog.message
            wrapMode: Text.WordWrap
            font.pixelSize: 12
            color: Theme.text
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 10
            spacing: 8
            Item { Layout.fillWidth: true }
            KolvarButton {
                prominent: true
                tint: Theme.dotColors[dialog.tone]
                surface: Theme.panel
                padding: 7
                horizontalPadding: 14
                text: qsTr("Sync")
                onClicked: {
                    dialog.close()
                    dialog.syncConfirmed()
                }
            }
            BorderedButton {
                id: cancelButton
                objectName: "cancelButton"
                text: qsTr("Cancel")
                surface: Theme.panel
                onClicked: dialog.close()
            }
            Item { Layout.fillWidth: true }
        }
    }
}
