import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvar

// The pair's automation and safety: watching, the schedule, the Trash, and
// the patterns of items to skip, as removable chips and a field to add one.
Card {
    id: card
    property optionsState state
    property var excludes: []
    // Where the controls act; none in a preview.
    property PairScreen screen: null
    padding: 20

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.hairline
        opacity: 0.5
    }

    ColumnLayout {
        width: parent.width
        spacing: 14

        SectionTitle {
            Layout.fillWidth: true
            title: qsTr("Automation and safety")
        }

        OptionRow {
            Layout.fillWidth: true
            symbol: "eye"
            title: qsTr("Sync when files change")
            detail: card.state.watchDetail
            KolvarSwitch {
                checked: card.state.watch
                onToggled: card.screen.model.setWatch(card.screen.pairId, checked)
            }
        }
        // Where the system would not let every folder be watched.
        RowLayout {
            visible: card.state.watchNotice.length > 0
            Layout.fillWidth: true
            Layout.leftMargin: 38
            Layout.topMargin: -6
            spacing: 6
            Symbol {
                Layout.alignment: Qt.AlignTop
                name: "exclamationmark.triangle.fill"
                size: 11
                color: Theme.conflict
            }
            Text {
                Layout.fillWidth: true
                text: card.state.watchNotice
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                color: Theme.secondaryText
            }
        }
        Divider {}

        OptionRow {
            Layout.fillWidth: true
            symbol: "clock"
            title: qsTr("Sync on a schedule")
            detail: qsTr("Runs while Kolvar is open or in the tray.")
            SchedulePicker {
                model: card.state.scheduleLabels
                currentIndex: card.state.scheduleIndex
                onActivated: (index) => card.screen.model.setSchedule(card.screen.pairId,
                                                                      card.screen.scheduleSeconds(index))
            }
        }
        Divider {}

        OptionRow {
            Layout.fillWidth: true
            symbol: "trash"
            title: qsTr("Move removed files to the Trash")
            detail: qsTr("Turn off to delete them right away.")
            KolvarSwitch {
                checked: card.state.useTrash
                onToggled: card.screen.model.setUseTrash(card.screen.pairId, checked)
            }
        }
        Divider {}

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10
            OptionRow {
                Layout.fillWidth: true
                symbol: "line.3.horizontal.decrease"
                title: qsTr("Skip items matching")
                detail: qsTr("Names or paths. * matches anything.")
            }
            FlowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 38
                Layout.preferredWidth: 1
                Layout.preferredHeight: implicitHeight
                spacing: 6

                Repeater {
                    model: card.excludes
                    delegate: PatternChip {
                        required property string modelData
                        pattern: modelData
                        onRemoveRequested: card.screen.model.removeExclude(card.screen.pairId, modelData)
                    }
                }
                TextField {
                    id: newPattern
                    implicitWidth: 110
                    leftPadding: 9
                    rightPadding: 9
                    topPadding: 5
                    bottomPadding: 5
                    placeholderText: qsTr("Add pattern")
                    placeholderTextColor: Theme.secondaryText
                    font.family: "monospace"
                    font.pixelSize: 11
                    color: Theme.text
                    selectionColor: Theme.accent
                    background: DashedOutline {
                        radius: height / 2
                        color: Theme.outline
                        lineWidth: 1
                        dash: 3
                        gap: 3
                        FocusRing {
                            target: newPattern
                            cornerRadius: newPattern.height / 2
                            behind: Theme.panel
                            shown: newPattern.activeFocus
                        }
                    }
                    onAccepted: {
                        if (!card.screen.addsPattern(text)) return
                        card.screen.model.addExclude(card.screen.pairId, text)
                        text = ""
                    }
                }
            }
        }
    }
}
