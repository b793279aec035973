import QtQuick
import Kolvar

// One icon of the symbol table, drawn with the bundled Material Icons font.
Text {
    property string name
    property real size: 13
    text: Symbols.glyph(name)
    font.family: Symbols.fontFamily
    font.pixelSize: Math.round(size * 1.25)
    color: Theme.text
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
    renderType: Text.QtRendering
}
