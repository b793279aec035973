import QtQuick
import QtQuick.Layouts
import Kolvar

// The changes card when the folders match: a check mark that bounces once
// as it comes into view, and the calm message.
RowLayout {
    spacing: 14

    Symbol {
        id: seal
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        name: "checkmark.seal.fill"
        size: 30
        color: Theme.accent
        SequentialAnimation on scale {
            running: true
            NumberAnimation { from: 1; to: 1.2; duration: 160; easing.type: Easing.OutQuad }
            NumberAnimation { to: 1; duration: 260; easing.type: Easing.OutBack }
        }
    }
    ColumnLayout {
        spacing: 2
        Text {
            text: "Everything's even"
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Text {
            text: "Both folders match. Nothing to copy."
            font.pixelSize: 12
            color: Theme.secondaryText
        }
    }
    Item { Layout.fillWidth: true }
}
