import QtQuick
import Orvi.Ui

// A bold heading over one part of a class's page.
Text {
    textFormat: Text.PlainText
    font.family: Theme.type.titleLarge.family
    font.pixelSize: Theme.type.titleLarge.pixelSize
    font.weight: Font.Bold
    color: Theme.colors.onSurface
    wrapMode: Text.WordWrap
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
