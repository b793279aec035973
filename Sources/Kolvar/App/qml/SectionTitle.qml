import QtQuick
import QtQuick.Layouts
import Kolvar

// A card's heading: the title at the leading edge and, when given, the detail
// at the trailing edge on the same baseline.
RowLayout {
    property string title
    property string detail
    spacing: 8

    Text {
        id: titleText
        text: parent.title
        font.pixelSize: 15
        font.weight: Font.DemiBold
        color: Theme.text
    }
    Item { Layout.fillWidth: true }
    Text {
        visible: parent.detail.length > 0
        text: parent.detail
        font.pixelSize: 12
        color: Theme.secondaryText
        Layout.alignment: Qt.AlignBaseline
    }
}
