import QtQuick
import QtQuick.Layouts
import Kolvar

// Shown when no pair is selected.
Item {
    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 80)
        spacing: 18

        AppIconView {
            size: 104
            Layout.alignment: Qt.AlignHCenter
        }
        ColumnLayout {
            spacing: 6
            Layout.alignment: Qt.AlignHCenter
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Keep two folders even")
                font.pixelSize: 28
                font.weight: Font.Bold
                color: Theme.text
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Pick a source and a destination. Kolvar shows you exactly what will change,\nthen copies only what's different.")
                font.pixelSize: 13
                lineHeight: 1.15
                color: Theme.secondaryText
            }
        }
        KolvarButton {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            prominent: true
            text: qsTr("Create Your First Pair")
            textSize: 15
            horizontalPadding: 22
            padding: 10
            onClicked: Pairs.newPair()
        }
    }
}
