import QtQuick
import Orvi.Ui
import Orvi.Screens

// The summary's look back: each card answered wrongly, with the answer given, the right one and
// the explanation.
Column {
    id: list
    required property var cards
    objectName: "drillReview"
    spacing: 12

    Repeater {
        model: list.cards
        delegate: AppCard {
            id: wrongCard
            required property var modelData
            required property int index
            objectName: "wrongCard_" + index
            width: list.width
            horizontalInset: 16
            verticalInset: 12
            accessibleName: modelData.prompt + ". Bạn trả lời: "
                            + (modelData.answer.length > 0 ? modelData.answer : "chưa trả lời")
                            + ". Đáp án đúng: " + modelData.right + ". " + modelData.explanation
            Column {
                width: parent.width
                spacing: 4
                Text {
                    width: parent.width
                    text: wrongCard.modelData.header
                    textFormat: Text.PlainText
                    font: Theme.type.bodySmall
                    color: Theme.colors.onSurfaceVariant
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
                Text {
                    objectName: "wrongPrompt"
                    width: parent.width
                    text: wrongCard.modelData.prompt
                    textFormat: Text.PlainText
                    font.family: Theme.type.bodyLarge.family
                    font.pixelSize: Theme.type.bodyLarge.pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.colors.onSurface
                    wrapMode: Text.WordWrap
                    Accessible.ignored: true
                }
                Text {
                    objectName: "wrongAnswer"
                    width: parent.width
                    text: "✗ Bạn trả lời: " + (wrongCard.modelData.answer.length > 0
                                               ? wrongCard.modelData.answer : "(chưa trả lời)")
                    textFormat: Text.PlainText
                    font: Theme.type.bodyMedium
                    color: Theme.colors.error
                    wrapMode: Text.WordWrap
                    Accessible.ignored: true
                }
                Text {
                    objectName: "wrongRight"
                    width: parent.width
                    text: "✓ Đáp án đúng: " + wrongCard.modelData.right
                    textFormat: Text.PlainText
                    font: Theme.type.bodyMedium
                    color: Theme.zq.success
                    wrapMode: Text.WordWrap
                    Accessible.ignored: true
                }
                Text {
                    objectName: "wrongExplanation"
                    width: parent.width
                    visible: text.length > 0
                    text: wrongCard.modelData.explanation
                    textFormat: Text.PlainText
                    font: Theme.type.bodyMedium
                    color: Theme.colors.onSurfaceVariant
                    wrapMode: Text.WordWrap
                    Accessible.ignored: true
                }
            }
        }
    }
}
