import QtQuick
import QtQuick.Layouts
import Orvi.Ui
import Orvi.Screens

// One message: the learner's at the right on the brand gradient, the tutor's at the left on the
// shaded surface, each correction in an amber box under it. The text can be selected and copied.
Item {
    id: bubble
    required property string text
    required property bool fromUser
    required property var corrections
    property real maxWidth: 400
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        spacing: 6

        BubbleShape {
            objectName: "bubble"
            readonly property real pad: 14
            width: Math.min(bubble.maxWidth, measure.implicitWidth + 2 * pad)
            height: body.implicitHeight + 2 * 10
            x: bubble.fromUser ? column.width - width : 0
            fromUser: bubble.fromUser
            gradient: bubble.fromUser
            color: Theme.colors.surfaceContainerHighest

            // The text's width on one line, so that short messages get short bubbles.
            Text {
                id: measure
                visible: false
                text: bubble.text
                textFormat: Text.PlainText
                font: Theme.type.bodyLarge
            }
            TextEdit {
                id: body
                objectName: "bubbleText"
                x: parent.pad
                y: 10
                width: parent.width - 2 * parent.pad
                text: bubble.text
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font: Theme.type.bodyLarge
                color: bubble.fromUser ? "white" : Theme.colors.onSurface
                selectionColor: bubble.fromUser ? Qt.rgba(1, 1, 1, 0.35) : Qt.alpha(Theme.colors.primary, 0.35)
                selectedTextColor: color
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Repeater {
            model: bubble.corrections
            delegate: Rectangle {
                objectName: "correctionBox"
                required property string modelData
                width: Math.min(bubble.maxWidth, correctionMeasure.implicitWidth + 24)
                height: correctionText.implicitHeight + 16
                x: bubble.fromUser ? column.width - width : 0
                radius: 10
                color: Qt.alpha("#F59E0B", 0.12)
                border.width: 1
                border.color: Qt.alpha("#F59E0B", 0.55)
                Text {
                    id: correctionMeasure
                    visible: false
                    text: modelData
                    textFormat: Text.PlainText
                    font: Theme.type.bodySmall
                }
                TextEdit {
                    id: correctionText
                    objectName: "correctionText"
                    x: 12; y: 8
                    width: parent.width - 24
                    text: modelData
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font: Theme.type.bodySmall
                    color: Theme.zq.warning
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }
}
