import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Kolvar

// One sync mode as a card: its symbol, title and description, highlighted
// when it is the pair's mode.
AbstractButton {
    id: card
    property string mode: "mirror"
    property bool selected: false

    hoverEnabled: true
    padding: 14
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    implicitHeight: Math.max(128, implicitContentHeight + topPadding + bottomPadding)
    scale: hovered && !selected ? 1.01 : 1
    Behavior on scale { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

    background: Item {
        DropShadow {
            anchors.fill: face
            source: face
            color: Qt.rgba(0, 0, 0, card.hovered ? 0.08 : 0.04)
            radius: card.hovered ? 12 : 8
            samples: 25
            verticalOffset: 3
            // Drawn once laid out: a shadow of an item with no size yet asks for a
            // framebuffer of no size, which the graphics driver warns about.
            visible: width > 0 && height > 0
            Behavior on radius { NumberAnimation { duration: 180 } }
        }
        Rectangle {
            id: face
            anchors.fill: parent
            radius: 14
            color: Theme.panel
            border.color: card.selected ? Theme.accent : Theme.hairline
            border.width: card.selected ? 1.5 : 1
            Behavior on border.color { ColorAnimation { duration: 200 } }
        }
        FocusRing {
            target: card
            cornerRadius: 14
        }
    }

    contentItem: ColumnLayout {
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Rectangle {
                Layout.preferredWidth: 30
                Layout.preferredHeight: 30
                radius: 8
                color: card.selected ? Theme.accent
                                     : Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
                Behavior on color { ColorAnimation { duration: 200 } }
                Symbol {
                    anchors.centerIn: parent
                    name: ModePresentation.symbol(card.mode)
                    size: 15
                    font.weight: Font.DemiBold
                    color: card.selected ? Theme.onAccent : Theme.accent
                }
            }
            Item { Layout.fillWidth: true }
            Symbol {
                name: card.selected ? "checkmark.circle.fill" : "circle"
                size: 15
                color: card.selected ? Theme.accent : Theme.secondaryText
                opacity: card.selected ? 1 : 0.4
            }
        }
        Text {
            text: ModePresentation.title(card.mode)
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Text {
            Layout.fillWidth: true
            text: ModePresentation.description(card.mode)
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            lineHeight: 1.1
            color: Theme.secondaryText
        }
        Item { Layout.fillHeight: true }
    }
}
