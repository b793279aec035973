import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvar

// The tray panel's content: every pair's status, "Sync All", a way to one
// pair's screen, back to the main window, and "Quit".
Rectangle {
    id: panel
    implicitWidth: 320
    implicitHeight: content.implicitHeight
    color: Theme.panel
    radius: 10
    border.color: Theme.hairline

    // Asks the shell to show the main window (after choosing a pair).
    signal openRequested()

    ColumnLayout {
        id: content
        width: parent.width
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 10
            AppIconView { size: 26 }
            Text {
                text: "Kolvar"
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Item { Layout.fillWidth: true }
            KolvarButton {
                prominent: true
                text: qsTr("Sync All")
                symbol: "arrow.triangle.2.circlepath"
                textSize: 11
                padding: 3
                horizontalPadding: 8
                surface: Theme.panel
                onClicked: Pairs.syncAll()
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.hairline }

        Text {
            visible: Pairs.count === 0
            Layout.margins: 14
            text: qsTr("No pairs yet")
            font.pixelSize: 13
            color: Theme.secondaryText
        }
        ColumnLayout {
            visible: Pairs.count > 0
            Layout.fillWidth: true
            Layout.margins: 6
            spacing: 2
            Repeater {
                model: Pairs
                delegate: ItemDelegate {
                    id: rowButton
                    required property string pairId
                    required property string name
                    required property string status
                    required property string modeSymbol
                    required property int dotTone
                    required property bool busy
                    Layout.fillWidth: true
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 2
                    bottomPadding: 2
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    Keys.onReturnPressed: rowButton.clicked()
                    Keys.onEnterPressed: rowButton.clicked()
                    background: Rectangle {
                        radius: 6
                        color: rowButton.down ? Theme.hairline : (rowButton.hovered ? Theme.well : "transparent")
                        FocusRing {
                            target: rowButton
                            gap: 0
                            cornerRadius: 6
                            behind: Theme.panel
                        }
                    }
                    contentItem: PairRow {
                        name: rowButton.name
                        status: rowButton.status
                        modeSymbol: rowButton.modeSymbol
                        dotTone: rowButton.dotTone
                        busy: rowButton.busy
                        selected: false
                    }
                    onClicked: {
                        Pairs.selection = rowButton.pairId
                        panel.openRequested()
                    }
                }
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.hairline }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            KolvarButton {
                text: qsTr("Open Kolvar")
                surface: Theme.panel
                onClicked: panel.openRequested()
            }
            Item { Layout.fillWidth: true }
            KolvarButton {
                text: qsTr("Quit")
                plain: true
                surface: Theme.panel
                onClicked: AppShell.quit()
            }
        }
    }
}
