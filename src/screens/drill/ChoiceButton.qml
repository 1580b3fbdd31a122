import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui

// One option of a multiple-choice question: a full-width outlined button with its text on the
// left. Once graded, "right" and "wrong" colour it.
Button {
    id: button
    property string tone

    readonly property color toneColor: tone === "right" ? Theme.zq.success
                                     : tone === "wrong" ? Theme.colors.error : Theme.colors.outline
    implicitHeight: Math.max(48, label.implicitHeight + 24)
    leftPadding: 16
    rightPadding: 16
    hoverEnabled: true
    font: Theme.type.bodyLarge
    Accessible.name: text
    Accessible.description: tone === "right" ? "Đáp án đúng" : tone === "wrong" ? "Bạn chọn, chưa đúng" : ""

    contentItem: Text {
        id: label
        objectName: "label"
        text: button.text
        textFormat: Text.PlainText
        font: button.font
        color: button.enabled || button.tone.length > 0 ? Theme.colors.onSurface : Qt.alpha(Theme.colors.onSurface, 0.6)
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
    }
    background: Rectangle {
        radius: 14
        color: {
            if (button.tone === "right") return Qt.alpha(Theme.zq.success, 0.15)
            if (button.tone === "wrong") return Qt.alpha(Theme.colors.error, 0.12)
            return button.pressed ? Qt.alpha(Theme.colors.primary, 0.12)
                 : button.hovered && button.enabled ? Qt.alpha(Theme.colors.primary, 0.08) : "transparent"
        }
        border.width: button.visualFocus ? 2 : 1
        border.color: button.visualFocus ? Theme.colors.primary
                    : button.tone.length > 0 ? button.toneColor
                    : button.enabled ? Theme.colors.outline : Qt.alpha(Theme.colors.onSurface, 0.12)
    }
}
