import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvar

// The pair screen's header: the editable name, the status subtitle, and the
// "Compare" or "Stop" and "Sync Now" buttons.
RowLayout {
    id: header
    property headerState state
    // Where the buttons and the name field act; none in a preview.
    property PairScreen screen: null
    signal syncRequested()
    spacing: 16

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4

        TextField {
            id: nameField
            Layout.fillWidth: true
            text: header.state.name
            placeholderText: "Name"
            placeholderTextColor: Theme.secondaryText
            font.pixelSize: 26
            font.weight: Font.DemiBold
            // Out of editing, the label below shows the name from its start
            // with an ellipsis where it is cut.
            color: activeFocus ? Theme.text : "transparent"
            selectionColor: Theme.accent
            padding: 0
            leftPadding: 0
            background: null
            onTextEdited: header.screen.model.setName(header.screen.pairId, text)
            onEditingFinished: cursorPosition = 0

            Text {
                anchors.fill: parent
                visible: !nameField.activeFocus
                text: nameField.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                verticalAlignment: Text.AlignVCenter
                font: nameField.font
                color: Theme.text
            }
        }

        // The old subtitle fades into the new one.
        Item {
            Layout.fillWidth: true
            implicitHeight: subtitle.implicitHeight
            property string shown: header.state.subtitle
            onShownChanged: {
                previous.text = subtitle.text
                subtitle.text = shown
                fade.restart()
            }
            Text {
                id: previous
                width: parent.width
                opacity: 0
                elide: Text.ElideRight
                font.pixelSize: 12
                color: Theme.secondaryText
            }
            Text {
                id: subtitle
                width: parent.width
                text: header.state.subtitle
                elide: Text.ElideRight
                font.pixelSize: 12
                color: Theme.secondaryText
            }
            ParallelAnimation {
                id: fade
                NumberAnimation { target: previous; property: "opacity"; from: 1; to: 0; duration: 250 }
                NumberAnimation { target: subtitle; property: "opacity"; from: 0; to: 1; duration: 250 }
            }
        }
    }

    BorderedButton {
        visible: header.state.busy
        text: header.state.stopTitle
        enabled: header.state.canStop
        onClicked: header.screen.stop()
    }
    BorderedButton {
        visible: !header.state.busy
        text: "Compare"
        symbol: "arrow.clockwise"
        enabled: header.state.canCompare
        onClicked: header.screen.model.preview(header.screen.pairId)
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: "Look for changes without copying anything"
    }
    KolvarButton {
        prominent: true
        foreground: Theme.onAccent
        text: header.state.primaryTitle
        textSize: 13
        padding: 7
        horizontalPadding: 14
        Layout.minimumWidth: 84
        enabled: header.state.canSync
        onClicked: header.syncRequested()
    }
    Shortcut {
        sequence: "Ctrl+S"
        enabled: header.state.canSync
        onActivated: header.syncRequested()
    }
}
