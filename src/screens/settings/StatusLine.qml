import QtQuick
import Orvi.Ui

// A section's status line: small, in the success colour whatever it says, only when it says something.
Text {
    textFormat: Text.PlainText
    visible: text.length > 0
    width: parent ? parent.width : implicitWidth
    font: Theme.type.bodySmall
    color: Theme.zq.success
    wrapMode: Text.WordWrap
}
