import QtQuick
import QtQuick.Layouts
import Kolvar

// The pair's latest runs, newest first: a mark, what each run did, when and
// why it ran and how long it took, and the bytes it copied.
Card {
    id: card
    property HistoryListModel history: null
    padding: 20

    ColumnLayout {
        width: parent.width
        spacing: 12

        SectionTitle {
            Layout.fillWidth: true
            title: "History"
        }
        Repeater {
            model: card.history
            delegate: RowLayout {
                required property string summary
                required property string detail
                required property string bytes
                required property string markSymbol
                required property int markTone
                Layout.fillWidth: true
                spacing: 10
                Symbol {
                    name: markSymbol
                    size: 13
                    color: Theme.dotColors[markTone]
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    Text {
                        text: summary
                        font.pixelSize: 12
                        color: Theme.text
                    }
                    Text {
                        Layout.fillWidth: true
                        text: detail
                        elide: Text.ElideRight
                        font.pixelSize: 11
                        color: Theme.secondaryText
                    }
                }
                Text {
                    visible: bytes.length > 0
                    text: bytes
                    font.pixelSize: 11
                    color: Theme.secondaryText
                }
            }
        }
    }
}
