import QtQuick
import QtQuick.Controls.Basic
import Kolvar

// One entry of a KolvarMenu; `destructive` draws it in red.
MenuItem {
    id: item
    property bool destructive: false
    implicitHeight: 28
    leftPadding: 12
    rightPadding: 12
    font.pixelSize: 13

    readonly property color fill: item.destructive ? Theme.destructive : Theme.accent
    readonly property color foreground: item.highlighted && item.enabled ? Theme.textOn(item.fill)
                                        : (item.destructive ? Theme.destructive : Theme.text)

    contentItem: Item {
        implicitWidth: label.implicitWidth + (keys.text.length > 0 ? keys.implicitWidth + 24 : 0)
        implicitHeight: label.implicitHeight
        opacity: item.enabled ? 1 : 0.4
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            font: item.font
            color: item.foreground
        }
        // The action's shortcut, where it has one written out.
        Text {
            id: keys
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: item.action && typeof item.action.shortcut === "string" ? item.action.shortcut : ""
            font.pixelSize: 12
            color: item.highlighted ? item.foreground : Theme.secondaryText
        }
    }
    background: Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 5
        anchors.rightMargin: 5
        radius: 5
        color: item.highlighted && item.enabled ? item.fill : "transparent"
    }
}
