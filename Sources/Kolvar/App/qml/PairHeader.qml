import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvar

// The pair screen's header: the editable name, the status subtitle, the
// "Compare" or "Stop" and "Sync Now" buttons, and the pair's menu. A blank
// name is refused where it is typed: the field says why and, left blank,
// takes the pair's name back. A long name ends in an ellipsis, with the
// whole name in a tooltip (and in the window's title).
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
            placeholderText: qsTr("Name")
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
            objectName: "pairNameField"
            readonly property string problem: header.screen ? header.screen.nameProblem(text) : ""
            onTextEdited: if (problem.length === 0) header.screen.model.setName(header.screen.pairId, text)
            onEditingFinished: {
                if (problem.length > 0) text = header.state.name
                cursorPosition = 0
            }
            HoverHandler { id: nameHover }
            ToolTip.visible: nameHover.hovered && !activeFocus && nameLabel.truncated
            ToolTip.text: header.state.name
            ToolTip.delay: 600

            // The field shows it is being edited, whether Tab or a click
            // brought the focus.
            FocusRing {
                target: nameField
                cornerRadius: 4
                shown: nameField.activeFocus
            }
            Text {
                id: nameLabel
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

        Text {
            objectName: "pairNameProblem"
            visible: nameField.problem.length > 0
            text: nameField.problem
            font.pixelSize: 12
            color: Theme.dotColors[1]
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
        text: qsTr("Compare")
        symbol: "arrow.clockwise"
        enabled: header.state.canCompare
        onClicked: header.screen.model.preview(header.screen.pairId)
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: qsTr("Look for changes without copying anything")
    }
    KolvarButton {
        objectName: "syncNowButton"
        prominent: true
        text: header.state.primaryTitle
        textSize: 13
        padding: 7
        horizontalPadding: 14
        Layout.minimumWidth: 84
        enabled: header.state.canSync
        onClicked: header.syncRequested()
    }
    // The pair's own menu (Sync Now and Compare have their buttons).
    BorderedButton {
        id: menuButton
        objectName: "pairMenuButton"
        symbol: "ellipsis"
        horizontalPadding: 9
        Accessible.name: qsTr("More")
        onClicked: pairMenu.popup(menuButton, 0, menuButton.height + 4)
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: qsTr("More")
        KolvarMenu {
            id: pairMenu
            objectName: "pairMenu"
            KolvarMenuItem {
                text: qsTr("Show Source in Files")
                enabled: Pairs.selectedLeftPath.length > 0
                onTriggered: AppShell.reveal(Pairs.selectedLeftPath)
            }
            KolvarMenuItem {
                text: qsTr("Show Destination in Files")
                enabled: Pairs.selectedRightPath.length > 0
                onTriggered: AppShell.reveal(Pairs.selectedRightPath)
            }
            KolvarMenuSeparator {}
            KolvarMenuItem {
                objectName: "deletePairItem"
                text: qsTr("Delete Pair…")
                destructive: true
                enabled: !AppShell.storeOwned
                onTriggered: ApplicationWindow.window.askToDelete(header.screen.pairId)
            }
        }
    }
}
