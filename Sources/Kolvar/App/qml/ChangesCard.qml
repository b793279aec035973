import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvar

// What a sync would do: the counters by kind, the first planned changes
// (8, or up to 2,000 with "show all"), and around them the state of the
// comparison: a missing folder, the first comparison, nothing to do, the
// last error.
Card {
    id: card
    property changesState state
    // The counters and rows; none in a preview.
    property PairScreen screen: null
    padding: 20

    ColumnLayout {
        width: parent.width
        spacing: 14

        SectionTitle {
            Layout.fillWidth: true
            title: qsTr("Changes")
            detail: card.state.detail
        }

        Rectangle {
            visible: card.state.error.length > 0
            Layout.fillWidth: true
            implicitHeight: banner.implicitHeight + 20
            radius: 10
            color: Theme.errorBanner
            RowLayout {
                id: banner
                x: 10
                y: 10
                width: parent.width - 20
                spacing: 6
                Symbol {
                    Layout.alignment: Qt.AlignTop
                    name: "exclamationmark.triangle.fill"
                    size: 13
                    color: Theme.errorText
                }
                Text {
                    Layout.fillWidth: true
                    text: card.state.error
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: Theme.errorText
                }
            }
        }

        Text {
            visible: card.state.showsNeedsFolders
            text: card.state.needsFoldersText
            font.pixelSize: 13
            color: Theme.secondaryText
        }

        RowLayout {
            visible: card.state.showsComparing
            spacing: 10
            Spinner {}
            Text {
                text: card.state.comparingText
                font.pixelSize: 13
                color: Theme.secondaryText
            }
        }

        RowLayout {
            visible: card.state.showsSyncing
            spacing: 10
            Spinner {}
            Text {
                text: card.state.syncingText
                font.pixelSize: 13
                color: Theme.secondaryText
            }
        }

        Loader {
            Layout.fillWidth: true
            active: card.state.showsEven
            visible: active
            sourceComponent: EvenState { state: card.state }
        }

        ColumnLayout {
            visible: card.state.showsPlan
            Layout.fillWidth: true
            spacing: 14

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Repeater {
                    model: card.screen ? card.screen.statTiles : null
                    delegate: StatTile {
                        required tone
                        required label
                        required valueText
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: rows.implicitHeight
                // "Show all" and "Show fewer" open and close the list smoothly.
                Behavior on implicitHeight { NumberAnimation { duration: 400; easing.type: Easing.OutCubic } }
                clip: true
                radius: 10
                color: Qt.rgba(Theme.well.r, Theme.well.g, Theme.well.b, 0.5)
                Column {
                    id: rows
                    width: parent.width
                    // Bounded by the model, which never holds more rows than
                    // the card shows.
                    Repeater {
                        model: card.screen ? card.screen.changes : null
                        delegate: ChangeRow {
                            required index
                            required path
                            required symbol
                            required tone
                            required itemSymbol
                            required arrow
                            required size
                            width: rows.width
                        }
                    }
                }
            }

            KolvarButton {
                id: toggle
                visible: card.state.showsToggle
                objectName: "showAllChanges"
                text: card.state.toggleTitle
                horizontalPadding: 0
                font.weight: Font.Medium
                // A link: no fill, only the ring when Tab reaches it.
                background: Item {
                    implicitHeight: toggle.textSize * 2
                    FocusRing {
                        target: toggle
                        cornerRadius: 4
                        behind: Theme.panel
                    }
                }
                onClicked: card.screen.changes.showAll = !card.screen.changes.showAll
            }
        }

        // The items named one by one: what could not be read, synced or
        // was kept twice, each with its reason.
        NoteList {
            Layout.fillWidth: true
            title: card.state.unreadTitle
            notes: card.state.unreadNotes
        }
        NoteList {
            Layout.fillWidth: true
            objectName: "runNotes"
            title: card.state.runNotesTitle
            notes: card.state.runNotes
        }
    }
}
