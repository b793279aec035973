import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Kolvar

// Between the folder tiles: the disc with the sync's direction over a
// dashed track, dots flowing along the track while a sync runs, and the
// button that swaps the folders.
ColumnLayout {
    id: connector
    property bridgeState state
    readonly property bool active: state.syncing
    signal swapRequested()
    spacing: 10

    Item {
        Layout.fillWidth: true
        implicitHeight: 30

        FlowTrack {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 20
            active: connector.active
            twoWay: connector.state.twoWay
            color: Theme.accent
        }

        Item {
            id: disc
            width: 30
            height: 30
            anchors.centerIn: parent
            opacity: connector.active ? 0 : 1
            scale: connector.active ? 0.6 : 1
            Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
            Behavior on scale { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }

            DropShadow {
                anchors.fill: circle
                source: circle
                color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.4)
                radius: 6
                samples: 13
                verticalOffset: 2
            }
            Rectangle {
                id: circle
                anchors.fill: parent
                radius: 15
                color: Theme.accent
            }
            Symbol {
                anchors.centerIn: parent
                name: connector.state.arrowSymbol
                size: 13
                font.weight: Font.Bold
                color: Theme.onAccent
            }
        }
    }

    KolvarButton {
        Layout.alignment: Qt.AlignHCenter
        symbol: "arrow.left.arrow.right"
        textSize: 10
        plain: true
        foreground: Theme.secondaryText
        surface: Theme.panel
        Accessible.name: qsTr("Swap source and destination")
        opacity: connector.state.swapShown ? 1 : 0
        enabled: connector.state.swapEnabled
        onClicked: connector.swapRequested()
        ToolTip.visible: hovered && connector.state.swapShown
        ToolTip.delay: 600
        ToolTip.text: qsTr("Swap source and destination")
    }
}
