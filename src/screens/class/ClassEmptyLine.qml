import QtQuick
import Orvi.Ui

// The muted line that stands for an empty part of a class's page.
Text {
    textFormat: Text.PlainText
    font: Theme.type.bodyMedium
    color: Theme.colors.onSurfaceVariant
    wrapMode: Text.WordWrap
}
