import QtQuick
import Orvi.Ui

// A heading above a group of cards.
Text {
    property string title
    text: title
    topPadding: 8
    bottomPadding: 8
    font: Theme.type.titleMedium
    color: Theme.colors.onSurface
    Accessible.role: Accessible.Heading
}
