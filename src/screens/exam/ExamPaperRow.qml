import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui
import Orvi.Screens

// One row of the paper: a section heading, a part's title, instructions, listen button or
// passage, or a question with its control. Every control reads its value from the state, so a
// row rebuilt after scrolling shows what the learner gave.
Item {
    id: row
    required property ExamScreenState exam
    required property int index
    required property string rowKind
    required property string text
    required property string audioUrl
    required property string questionId
    required property string control
    required property var options
    required property string hint
    required property int selected
    required property string rawText

    objectName: "row_" + index
    implicitHeight: body.item ? body.height + (rowKind === "section" ? 20 : 8) : 0

    Loader {
        id: body
        width: row.width
        y: row.rowKind === "section" ? 16 : 4
        sourceComponent: row.rowKind === "section" ? sectionRow
                       : row.rowKind === "partTitle" ? partTitleRow
                       : row.rowKind === "instructions" ? instructionsRow
                       : row.rowKind === "audio" ? audioRow
                       : row.rowKind === "passage" ? passageRow
                       : row.rowKind === "question" ? questionRow : null
    }

    Component {
        id: sectionRow
        Text {
            objectName: "sectionHeading"
            text: row.text
            textFormat: Text.PlainText
            font.family: Theme.type.titleLarge.family
            font.pixelSize: Theme.type.titleLarge.pixelSize
            font.weight: Font.Bold
            color: Theme.colors.primary
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
    Component {
        id: partTitleRow
        Text {
            objectName: "partTitle"
            text: row.text
            textFormat: Text.PlainText
            font.family: Theme.type.titleMedium.family
            font.pixelSize: Theme.type.titleMedium.pixelSize
            font.weight: Font.Bold
            color: Theme.colors.onSurface
            wrapMode: Text.WordWrap
        }
    }
    Component {
        id: instructionsRow
        Text {
            objectName: "instructions"
            text: row.text
            textFormat: Text.PlainText
            font: Theme.type.bodySmall
            color: Theme.colors.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
    }
    Component {
        id: audioRow
        Item {
            implicitHeight: listen.implicitHeight
            ExamAudioButton { id: listen; url: row.audioUrl }
        }
    }
    Component {
        id: passageRow
        Rectangle {
            objectName: "passage"
            implicitHeight: passageText.implicitHeight + 28
            radius: 12
            color: Theme.colors.surfaceContainerHighest
            Text {
                id: passageText
                objectName: "passageText"
                x: 14; y: 14
                width: parent.width - 28
                text: row.text
                textFormat: Text.PlainText
                font: Theme.type.bodyLarge
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.5
                color: Theme.colors.onSurface
                wrapMode: Text.WordWrap
            }
        }
    }
    Component {
        id: questionRow
        Column {
            objectName: "question"
            spacing: 6
            Text {
                objectName: "prompt"
                width: parent.width
                visible: text.length > 0
                text: row.text
                textFormat: Text.PlainText
                font.family: Theme.type.bodyLarge.family
                font.pixelSize: Theme.type.bodyLarge.pixelSize
                font.weight: Font.DemiBold
                color: Theme.colors.onSurface
                wrapMode: Text.WordWrap
            }
            Loader {
                width: parent.width
                sourceComponent: row.control === "radio" ? radios
                               : row.control === "dropdown" ? dropdown
                               : row.control === "lines" ? lines : line
            }
        }
    }
    Component {
        id: radios
        Column {
            objectName: "radios"
            Repeater {
                model: row.options
                delegate: RadioRow {
                    id: choice
                    required property string modelData
                    required property int index
                    objectName: "option_" + index
                    width: parent.width
                    text: modelData
                    // The state decides what is chosen; a press only asks it.
                    checkable: false
                    autoExclusive: false
                    checked: index === row.selected
                    onClicked: row.exam.choose(row.questionId, index)
                    contentItem: Text {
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
    }
    Component {
        id: dropdown
        ComboBox {
            id: box
            objectName: "matchingBox"
            // The first entry clears the choice.
            model: ["— Chọn —"].concat(Array.from(row.options))
            currentIndex: row.selected + 1
            displayText: row.selected < 0 ? row.hint : row.options[row.selected]
            font: Theme.type.bodyLarge
            implicitHeight: 48
            Accessible.name: row.text.length > 0 ? row.text : "Chọn đáp án"
            onActivated: i => i === 0 ? row.exam.clearChoice(row.questionId) : row.exam.choose(row.questionId, i - 1)
            contentItem: Text {
                leftPadding: 14
                rightPadding: 36
                text: box.displayText
                textFormat: Text.PlainText
                font: box.font
                color: row.selected < 0 ? Theme.colors.onSurfaceVariant : Theme.colors.onSurface
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            indicator: Text {
                x: box.width - width - 14
                anchors.verticalCenter: parent.verticalCenter
                text: box.popup.visible ? "▴" : "▾"
                textFormat: Text.PlainText
                font.pixelSize: 16
                color: Theme.colors.onSurfaceVariant
            }
            background: Rectangle {
                radius: 10
                color: "transparent"
                border.width: box.activeFocus ? 2 : 1
                border.color: box.activeFocus ? Theme.colors.primary : Theme.colors.outline
            }
            delegate: ItemDelegate {
                id: entry
                required property int index
                required property var modelData
                width: box.width
                text: modelData
                highlighted: box.highlightedIndex === index
                contentItem: Text {
                    text: entry.text
                    textFormat: Text.PlainText
                    font: Theme.type.bodyLarge
                    color: Theme.colors.onSurface
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                background: Rectangle { color: entry.highlighted ? Qt.alpha(Theme.colors.primary, 0.12) : "transparent" }
            }
            popup.background: Rectangle { radius: 12; color: Theme.colors.surfaceContainer; border.color: Theme.colors.outlineVariant }
        }
    }
    Component {
        id: lines
        TextArea {
            id: area
            objectName: "linesAnswer"
            // Five lines high.
            height: 5 * Math.ceil(font.pixelSize * 1.45) + topPadding + bottomPadding
            placeholderText: row.hint
            placeholderTextColor: Theme.colors.onSurfaceVariant
            font: Theme.type.bodyLarge
            color: Theme.colors.onSurface
            selectionColor: Qt.alpha(Theme.colors.primary, 0.35)
            selectedTextColor: Theme.colors.onSurface
            wrapMode: TextEdit.Wrap
            // The learner's own text, spaces and all; the state keeps it trimmed for sending.
            text: row.rawText
            onTextChanged: row.exam.setText(row.questionId, text)
            Accessible.name: row.text.length > 0 ? row.text : row.hint
            // Tab moves on instead of typing a tab, so the keyboard is never trapped here.
            Keys.onTabPressed: event => { event.accepted = true; nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason) }
            Keys.onBacktabPressed: event => { event.accepted = true; nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason) }
            background: Rectangle {
                radius: 10
                color: "transparent"
                border.width: area.activeFocus ? 2 : 1
                border.color: area.activeFocus ? Theme.colors.primary : Theme.colors.outline
            }
        }
    }
    Component {
        id: line
        TextField {
            id: field
            objectName: "lineAnswer"
            placeholderText: row.hint
            placeholderTextColor: Theme.colors.onSurfaceVariant
            font: Theme.type.bodyLarge
            color: Theme.colors.onSurface
            selectionColor: Qt.alpha(Theme.colors.primary, 0.35)
            selectedTextColor: Theme.colors.onSurface
            text: row.rawText
            onTextEdited: row.exam.setText(row.questionId, text)
            Accessible.name: row.text.length > 0 ? row.text : row.hint
            background: Rectangle {
                implicitHeight: 44
                radius: 10
                color: "transparent"
                border.width: field.activeFocus ? 2 : 1
                border.color: field.activeFocus ? Theme.colors.primary : Theme.colors.outline
            }
        }
    }
}
