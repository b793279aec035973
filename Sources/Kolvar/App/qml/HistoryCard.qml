import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvar

// The pair's latest runs, newest first: a mark, what each run did, when and
// why it ran and how long it took, and the bytes it copied. A run that named
// items (failures, items left alone, conflicts) opens, by click, Space or
// Return, to the list of them with their reasons.
Card {
    id: card
    property HistoryListModel history: null
    padding: 20

    ColumnLayout {
        width: parent.width
        spacing: 12

        SectionTitle {
            Layout.fillWidth: true
            title: qsTr("History")
        }
        Repeater {
            model: card.history
            delegate: ColumnLayout {
                id: run
                required property string summary
                required property string detail
                required property string bytes
                required property string markSymbol
                required property int markTone
                required property var notes
                readonly property bool opens: notes.length > 0
                property bool opened: false
                Layout.fillWidth: true
                spacing: 8

                AbstractButton {
                    id: runButton
                    objectName: "historyRow"
                    Layout.fillWidth: true
                    enabled: run.opens
                    focusPolicy: run.opens ? Qt.StrongFocus : Qt.NoFocus
                    hoverEnabled: run.opens
                    Accessible.name: run.summary
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: run.opened = !run.opened
                    background: Rectangle {
                        anchors.fill: parent
                        anchors.margins: -4
                        radius: 6
                        color: runButton.hovered ? Theme.well : "transparent"
                        FocusRing {
                            target: runButton
                            cornerRadius: 6
                            behind: Theme.panel
                        }
                    }
                    contentItem: RowLayout {
                        spacing: 10
                        Symbol {
                            name: run.markSymbol
                            size: 13
                            color: Theme.dotColors[run.markTone]
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 1
                            Text {
                                text: run.summary
                                font.pixelSize: 12
                                color: Theme.text
                            }
                            Text {
                                Layout.fillWidth: true
                                text: run.detail
                                elide: Text.ElideRight
                                font.pixelSize: 11
                                color: Theme.secondaryText
                            }
                        }
                        Text {
                            visible: run.bytes.length > 0
                            text: run.bytes
                            font.pixelSize: 11
                            color: Theme.secondaryText
                        }
                        Symbol {
                            visible: run.opens
                            name: "arrow.right"
                            size: 13
                            rotation: run.opened ? 90 : 0
                            color: Theme.secondaryText
                            Behavior on rotation { NumberAnimation { duration: 150 } }
                        }
                    }
                }
                NoteList {
                    visible: run.opened
                    Layout.fillWidth: true
                    Layout.leftMargin: 23
                    notes: run.notes
                }
            }
        }
    }
}
