import QtQuick
import QtQuick.Layouts
import Kolvar

// The three sync modes side by side, in equal shares of the width; clicking
// a card makes its mode the pair's.
RowLayout {
    id: picker
    // The pair's mode as its stored text.
    property string mode: "mirror"
    property PairScreen screen: null
    spacing: 12

    Repeater {
        model: ModePresentation.modes
        delegate: ModeCard {
            required property string modelData
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            mode: modelData
            objectName: "modeCard_" + modelData
            selected: modelData === picker.mode
            onClicked: picker.screen.model.setMode(picker.screen.pairId, modelData)
        }
    }
}
