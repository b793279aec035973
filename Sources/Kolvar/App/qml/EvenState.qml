import QtQuick
import QtQuick.Layouts
import Kolvar

// The changes card when the plan has nothing to do: a mark that bounces
// once as it comes into view, and what that means (ChangesCardRules::even):
// the calm message only when both folders match.
RowLayout {
    id: even
    property changesState state
    spacing: 14

    Symbol {
        id: seal
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        name: even.state.evenSymbol
        size: 30
        color: even.state.evenMatches ? Theme.accent : Theme.secondaryText
        SequentialAnimation on scale {
            running: true
            NumberAnimation { from: 1; to: 1.2; duration: 160; easing.type: Easing.OutQuad }
            NumberAnimation { to: 1; duration: 260; easing.type: Easing.OutBack }
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Text {
            text: even.state.evenTitle
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Text {
            Layout.fillWidth: true
            text: even.state.evenDetail
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Theme.secondaryText
        }
    }
}
