import QtQuick
import QtQuick.Layouts
import Kolvar

// Stands in for the selected pair's screen until that screen exists.
Item {
    id: placeholder
    property string name

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 8
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: placeholder.name
            textFormat: Text.PlainText
            font.pixelSize: 22
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "The pair's folders, mode and changes will show here."
            font.pixelSize: 13
            color: Theme.secondaryText
        }
    }
}
