import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui
import Orvi.Screens

// One question: its number and points, its prompt, and the answer input of its kind.
AppCard {
    id: card
    required property TestTakeState take
    required property int index
    required property string label
    required property string prompt
    required property string input
    required property string hint
    required property var choices
    required property int selected
    required property string answer

    objectName: "question_" + index
    horizontalInset: 16
    verticalInset: 16

    Column {
        width: parent.width
        spacing: 8

        Text {
            objectName: "questionLabel"
            width: parent.width
            text: card.label
            textFormat: Text.PlainText
            font: Theme.type.bodySmall
            color: Theme.colors.onSurfaceVariant
        }
        Text {
            objectName: "prompt"
            width: parent.width
            text: card.prompt
            textFormat: Text.PlainText
            font: Theme.type.bodyLarge
            color: Theme.colors.onSurface
            wrapMode: Text.WordWrap
        }

        Column {
            objectName: "choices"
            width: parent.width
            visible: card.input === "choices"
            Repeater {
                model: card.input === "choices" ? card.choices : []
                delegate: RadioRow {
                    id: choice
                    required property string modelData
                    required property int index
                    objectName: "choice_" + index
                    width: parent.width
                    text: modelData
                    checked: index === card.selected
                    onClicked: card.take.choose(card.index, index)
                    // A teacher's option is shown as it was typed, never as markup.
                    contentItem: Text {
                        objectName: "choiceText"
                        text: choice.text
                        textFormat: Text.PlainText
                        font: Theme.type.bodyLarge
                        color: Theme.colors.onSurface
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }

        TextField {
            id: line
            objectName: "lineAnswer"
            visible: card.input === "line"
            width: parent.width
            placeholderText: card.hint
            placeholderTextColor: Theme.colors.onSurfaceVariant
            font: Theme.type.bodyLarge
            color: Theme.colors.onSurface
            selectionColor: Qt.alpha(Theme.colors.primary, 0.35)
            selectedTextColor: Theme.colors.onSurface
            text: card.answer
            onTextEdited: card.take.setAnswer(card.index, text)
            Accessible.name: card.label
            Accessible.description: card.prompt
            background: Rectangle {
                implicitHeight: 44
                radius: 10
                color: "transparent"
                border.width: line.activeFocus ? 2 : 1
                border.color: line.activeFocus ? Theme.colors.primary : Theme.colors.outline
            }
        }

        TextArea {
            id: lines
            objectName: "linesAnswer"
            visible: card.input === "lines"
            width: parent.width
            // Three lines high at the least.
            height: Math.max(implicitHeight, 3 * Math.ceil(font.pixelSize * 1.45) + topPadding + bottomPadding)
            placeholderText: card.hint
            placeholderTextColor: Theme.colors.onSurfaceVariant
            font: Theme.type.bodyLarge
            color: Theme.colors.onSurface
            selectionColor: Qt.alpha(Theme.colors.primary, 0.35)
            selectedTextColor: Theme.colors.onSurface
            wrapMode: TextEdit.Wrap
            text: card.answer
            onTextChanged: if (visible || text.length > 0) card.take.setAnswer(card.index, text)
            Accessible.name: card.label
            Accessible.description: card.prompt
            // Tab moves on instead of typing a tab, so the keyboard is never trapped here.
            Keys.onTabPressed: event => { event.accepted = true; nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason) }
            Keys.onBacktabPressed: event => { event.accepted = true; nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason) }
            background: Rectangle {
                radius: 10
                color: "transparent"
                border.width: lines.activeFocus ? 2 : 1
                border.color: lines.activeFocus ? Theme.colors.primary : Theme.colors.outline
            }
        }
    }
}
