import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui
import Orvi.Screens

// One question: header, clip or passage, prompt, the answer area, and the feedback once graded.
Flickable {
    id: view
    required property QuestionCardState card
    // The tab is on screen: focus may move into the card.
    property bool shownOnScreen: true

    objectName: "questionCard"
    contentHeight: column.implicitHeight + 48
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar {}

    // Keyboard focus starts on the card's first control, and moves to the next button once graded.
    function focusFirst() {
        if (!view.shownOnScreen) return
        const target = view.card.malformed ? nextButton
                     : view.card.hasClip ? listenButton
                     : view.card.isOrder ? bankRepeater.itemAt(0) : choiceRepeater.itemAt(0)
        if (target) target.forceActiveFocus()
    }
    Component.onCompleted: focusFirst()
    Connections {
        target: view.card
        function onChanged() {
            if (view.card.graded && view.shownOnScreen && !nextButton.activeFocus) nextButton.forceActiveFocus()
        }
    }

    // Tabbing through a tall card keeps the focused control in sight.
    function reveal(item) {
        let p = item
        while (p && p !== column) p = p.parent
        if (!p) return
        const top = item.mapToItem(view.contentItem, 0, 0).y - 16
        const bottom = top + item.height + 32
        if (top < view.contentY) view.contentY = Math.max(0, top)
        else if (bottom > view.contentY + view.height)
            view.contentY = Math.min(Math.max(0, view.contentHeight - view.height), bottom - view.height)
    }
    Connections {
        target: view.Window.window
        function onActiveFocusItemChanged() {
            const item = view.Window.activeFocusItem
            if (item) view.reveal(item)
        }
    }

    // A piece moves, and the chip that was tapped goes with it: focus stays in the row the piece
    // left, at the same place where it can. Run here, not in the chip, which is gone by then.
    function place(index) {
        const focused = bankRepeater.itemAt(index)?.activeFocus ?? false
        view.card.place(index)
        if (focused) view.refocus(bankRepeater, index, checkButton)
    }
    function unplace(index) {
        const focused = placedRepeater.itemAt(index)?.activeFocus ?? false
        view.card.unplace(index)
        if (focused) view.refocus(placedRepeater, index, bankRepeater.itemAt(bankRepeater.count - 1))
    }
    function refocus(repeater, index, fallback) {
        const item = repeater.count > 0 ? repeater.itemAt(Math.min(index, repeater.count - 1)) : fallback
        if (item && item.visible) item.forceActiveFocus()
    }

    ColumnLayout {
        id: column
        width: Math.min(760, view.width - 32)
        x: (view.width - width) / 2
        y: 24
        spacing: 0

        AppCard {
            Layout.fillWidth: true
            inset: 24

            ColumnLayout {
                width: parent.width
                spacing: 0

                Text {
                    objectName: "cardHeader"
                    Layout.fillWidth: true
                    text: view.card.header
                    textFormat: Text.PlainText
                    font: Theme.type.bodySmall
                    color: Theme.colors.onSurfaceVariant
                    wrapMode: Text.WordWrap
                }

                // The clip, played from its start on every press; its transcript waits for the answer.
                AppButton {
                    id: listenButton
                    objectName: "listenButton"
                    Layout.topMargin: 16
                    visible: view.card.hasClip
                    kind: "tonal"
                    iconName: "volume_up"
                    text: "Nghe (bấm để nghe lại)"
                    onClicked: view.card.listen()
                }
                Text {
                    objectName: "listenHint"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    visible: view.card.hasClip
                    text: "🎧 Nghe rồi chọn đáp án"
                    font: Theme.type.bodySmall
                    color: Theme.colors.onSurfaceVariant
                    wrapMode: Text.WordWrap
                }

                Rectangle {
                    objectName: "passagePanel"
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    visible: view.card.showsPassage
                    radius: 12
                    color: Theme.colors.surfaceContainerHighest
                    implicitHeight: passage.implicitHeight + 32
                    Text {
                        id: passage
                        objectName: "passage"
                        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
                        text: view.card.passage
                        textFormat: Text.PlainText
                        font: Theme.type.bodyLarge
                        lineHeightMode: Text.FixedHeight
                        lineHeight: Math.round(font.pixelSize * 1.5)
                        color: Theme.colors.onSurface
                        wrapMode: Text.WordWrap
                    }
                }

                Text {
                    objectName: "prompt"
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    visible: text.length > 0
                    text: view.card.prompt
                    textFormat: Text.PlainText
                    font: Theme.type.titleMedium
                    color: Theme.colors.onSurface
                    wrapMode: Text.WordWrap
                }

                Text {
                    objectName: "malformedLine"
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    visible: view.card.malformed
                    text: "Câu hỏi này bị lỗi — bỏ qua."
                    font: Theme.type.bodyMedium
                    color: Theme.colors.onSurfaceVariant
                    wrapMode: Text.WordWrap
                }

                // Multiple choice.
                ColumnLayout {
                    objectName: "choiceArea"
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    visible: !view.card.malformed && !view.card.isOrder
                    spacing: 8
                    Repeater {
                        id: choiceRepeater
                        model: view.card.optionLabels
                        delegate: ChoiceButton {
                            required property int index
                            required property string modelData
                            objectName: "option_" + index
                            Layout.fillWidth: true
                            text: modelData
                            tone: view.card.tones[index] ?? ""
                            enabled: !view.card.graded
                            onClicked: view.card.pick(index)
                        }
                    }
                }

                // Word ordering: the answer line above, the bank below.
                ColumnLayout {
                    objectName: "orderArea"
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    visible: !view.card.malformed && view.card.isOrder
                    spacing: 12

                    Text {
                        Layout.fillWidth: true
                        text: "Chạm từng từ để xếp thành câu đúng:"
                        font: Theme.type.bodySmall
                        color: Theme.colors.onSurfaceVariant
                        wrapMode: Text.WordWrap
                    }
                    Rectangle {
                        objectName: "answerLine"
                        Layout.fillWidth: true
                        radius: 12
                        color: "transparent"
                        border.width: 1
                        border.color: Theme.colors.outlineVariant
                        implicitHeight: Math.max(32, placedFlow.implicitHeight) + 20
                        Accessible.role: Accessible.Grouping
                        Accessible.name: "Câu của bạn"
                        Flow {
                            id: placedFlow
                            objectName: "placedFlow"
                            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
                            spacing: 8
                            Repeater {
                                id: placedRepeater
                                model: view.card.placed
                                delegate: Chip {
                                    required property int index
                                    required property string modelData
                                    objectName: "placed_" + index
                                    text: modelData
                                    checkable: false
                                    checked: true
                                    enabled: !view.card.graded
                                    Accessible.role: Accessible.Button
                                    Accessible.description: "Bấm để trả về"
                                    onClicked: view.unplace(index)
                                }
                            }
                        }
                    }
                    Flow {
                        objectName: "bank"
                        Layout.fillWidth: true
                        visible: view.card.bank.length > 0
                        spacing: 8
                        Repeater {
                            id: bankRepeater
                            model: view.card.bank
                            delegate: Chip {
                                required property int index
                                required property string modelData
                                objectName: "bank_" + index
                                text: modelData
                                checkable: false
                                enabled: !view.card.graded
                                Accessible.role: Accessible.Button
                                Accessible.description: "Bấm để xếp vào câu"
                                onClicked: view.place(index)
                            }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        visible: !view.card.graded
                        spacing: 8
                        FilledButton {
                            id: checkButton
                            objectName: "checkButton"
                            leftPadding: 24
                            rightPadding: 24
                            text: "Kiểm tra"
                            enabled: view.card.canCheck
                            onClicked: view.card.check()
                        }
                        AppButton {
                            objectName: "clearButton"
                            kind: "outlined"
                            text: "Xóa"
                            onClicked: view.card.clear()
                        }
                    }
                }

                // Feedback, once graded.
                ColumnLayout {
                    objectName: "feedback"
                    Layout.fillWidth: true
                    Layout.topMargin: 20
                    visible: view.card.graded
                    spacing: 6
                    Text {
                        objectName: "verdict"
                        Layout.fillWidth: true
                        text: view.card.verdict
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.type.titleMedium.pixelSize
                        font.weight: Font.Bold
                        color: view.card.right ? Theme.zq.success : Theme.colors.error
                    }
                    Text {
                        objectName: "correctSentence"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: view.card.correctSentence
                        textFormat: Text.PlainText
                        font: Theme.type.bodySmall
                        color: Theme.colors.onSurfaceVariant
                        wrapMode: Text.WordWrap
                    }
                    Text {
                        objectName: "heardPassage"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: view.card.heardPassage
                        textFormat: Text.PlainText
                        font: Theme.type.bodySmall
                        color: Theme.colors.onSurfaceVariant
                        wrapMode: Text.WordWrap
                    }
                    Text {
                        objectName: "explanation"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: view.card.explanation
                        textFormat: Text.PlainText
                        font: Theme.type.bodySmall
                        color: Theme.colors.onSurfaceVariant
                        wrapMode: Text.WordWrap
                    }
                }

                FilledButton {
                    id: nextButton
                    objectName: "nextButton"
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    visible: view.card.showsNext
                    text: view.card.nextLabel
                    onClicked: view.card.next()
                }
            }
        }
    }
}
