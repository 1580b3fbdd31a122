import QtQuick
import Orvi.Ui

// Running text: bodyMedium (bodyLarge with `large`) at the reading line height of 1.45 times the
// size, wrapped at words.
Text {
    property bool large: false
    font: large ? Theme.type.bodyLarge : Theme.type.bodyMedium
    lineHeightMode: Text.FixedHeight
    lineHeight: Math.round(font.pixelSize * 1.45)
    color: Theme.colors.onSurfaceVariant
    wrapMode: Text.WordWrap
}
