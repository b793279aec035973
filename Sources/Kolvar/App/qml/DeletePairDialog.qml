import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls
import QtQuick.Layouts
import Kolvar

// Asks before a pair is deleted, naming it and saying that its folders stay:
// "Delete Pair" deletes, "Cancel" (focused, and Escape) keeps it. The focus
// goes back to where it was when the dialog closes.
Dialog {
    id: dialog
    objectName: "deletePairDialog"
    // The pair asked about, as upper-case id text.
    property string pairId

    function ask(id) {
        pairId = id
        open()
    }

    modal: true
    width: 380
    padding: 22
    topPadding: 20
    anchors.centerIn: parent
    closePolicy: Popup.CloseOnEscape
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
        Symbol {
            name: "trash"
            size: 36
            color: Theme.dotColors[1]
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            objectName: "deletePairTitle"
            Layout.fillWidth: true
            Layout.topMargin: 4
            horizontalAlignment: Text.AlignHCenter
            text: dialog.pairId.length > 0 ? Pairs.deleteTitle(dialog.pairId) : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: Pairs.deleteMessage()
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
                objectName: "deletePairButton"
                prominent: true
                tint: Theme.dotColors[1]
                surface: Theme.panel
                padding: 7
                horizontalPadding: 14
                text: qsTr("Delete Pair")
                onClicked: {
                    const id = dialog.pairId
                    dialog.close()
                    Pairs.deletePair(id)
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
