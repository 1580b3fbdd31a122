import QtQuick
import Orvi.Ui

// A section's status line, small, only when it says something: a failure in the error colour,
// a step under way muted, a success in the success colour.
Text {
    // "success", "error" or "neutral", as the state says.
    property string tone: "success"
    textFormat: Text.PlainText
    visible: text.length > 0
    width: parent ? parent.width : implicitWidth
    font: Theme.type.bodySmall
    color: tone === "error" ? Theme.colors.error
         : tone === "neutral" ? Theme.colors.onSurfaceVariant : Theme.zq.success
    wrapMode: Text.WordWrap
}
