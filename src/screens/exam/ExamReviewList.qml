import QtQuick
import Orvi.Ui
import Orvi.Screens

// The look back under a marked paper: every objective question with the answer given and the
// right one, the wrong ones first, then each written or spoken task with its rubric.
Column {
    id: review
    required property ExamScreenState exam
    readonly property var questions: exam.reviewQuestions
    readonly property var tasks: exam.reviewTasks
    readonly property int wrongCount: {
        let n = 0
        for (let i = 0; i < questions.length; ++i)
            if (!questions[i].correct) ++n
        return n
    }
    objectName: "examReview"
    spacing: 12
    visible: questions.length > 0 || tasks.length > 0

    Text {
        objectName: "reviewHeading"
        width: parent.width
        visible: review.questions.length > 0
        text: "Xem lại bài làm · đúng " + (review.questions.length - review.wrongCount) + "/" + review.questions.length
              + (review.wrongCount > 0 ? " · câu sai ở trên" : "")
        textFormat: Text.PlainText
        font: Theme.type.titleMedium
        color: Theme.colors.onSurface
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Repeater {
        model: review.questions
        delegate: AppCard {
            id: questionCard
            required property var modelData
            required property int index
            objectName: "reviewQuestion_" + index
            width: review.width
            horizontalInset: 16
            verticalInset: 12
            accessibleName: (modelData.correct ? "Đúng. " : "Sai. ") + modelData.prompt
                            + ". Bạn trả lời: " + (modelData.answer.length > 0 ? modelData.answer : "chưa trả lời")
                            + ". Đáp án: " + modelData.right
            Column {
                width: parent.width
                spacing: 4
                Text {
                    width: parent.width
                    text: questionCard.modelData.part
                    visible: text.length > 0
                    textFormat: Text.PlainText
                    font: Theme.type.bodySmall
                    color: Theme.colors.onSurfaceVariant
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
                Text {
                    objectName: "reviewPrompt"
                    width: parent.width
                    text: (questionCard.modelData.correct ? "✓ " : "✗ ") + questionCard.modelData.prompt
                    textFormat: Text.PlainText
                    font.family: Theme.type.bodyLarge.family
                    font.pixelSize: Theme.type.bodyLarge.pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.colors.onSurface
                    wrapMode: Text.WordWrap
                    Accessible.ignored: true
                }
                Text {
                    objectName: "reviewAnswer"
                    width: parent.width
                    text: "Bạn trả lời: " + (questionCard.modelData.answer.length > 0
                                             ? questionCard.modelData.answer : "(chưa trả lời)")
                    textFormat: Text.PlainText
                    font: Theme.type.bodyMedium
                    color: questionCard.modelData.correct ? Theme.zq.success : Theme.colors.error
                    wrapMode: Text.WordWrap
                    Accessible.ignored: true
                }
                Text {
                    objectName: "reviewRight"
                    width: parent.width
                    visible: !questionCard.modelData.correct
                    text: "Đáp án đúng: " + questionCard.modelData.right
                    textFormat: Text.PlainText
                    font: Theme.type.bodyMedium
                    color: Theme.colors.onSurface
                    wrapMode: Text.WordWrap
                    Accessible.ignored: true
                }
            }
        }
    }

    Text {
        width: parent.width
        visible: review.tasks.length > 0
        topPadding: 8
        text: "Bài viết và bài nói"
        textFormat: Text.PlainText
        font: Theme.type.titleMedium
        color: Theme.colors.onSurface
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Repeater {
        model: review.tasks
        delegate: AppCard {
            id: taskCard
            required property var modelData
            required property int index
            objectName: "reviewTask_" + index
            width: review.width
            horizontalInset: 16
            verticalInset: 12
            accessibleName: modelData.prompt + ". " + modelData.words + " từ. Điểm " + modelData.score
            Column {
                width: parent.width
                spacing: 6
                Text {
                    width: parent.width
                    text: taskCard.modelData.prompt
                    textFormat: Text.PlainText
                    font.family: Theme.type.bodyLarge.family
                    font.pixelSize: Theme.type.bodyLarge.pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.colors.onSurface
                    wrapMode: Text.WordWrap
                    Accessible.ignored: true
                }
                Text {
                    objectName: "reviewTaskScore"
                    width: parent.width
                    text: taskCard.modelData.words + " từ · điểm " + taskCard.modelData.score
                    textFormat: Text.PlainText
                    font: Theme.type.bodyMedium
                    color: Theme.colors.primary
                    Accessible.ignored: true
                }
                Repeater {
                    model: taskCard.modelData.criteria
                    delegate: Text {
                        required property var modelData
                        width: taskCard.width - 2 * taskCard.horizontalInset
                        text: modelData.label + " " + modelData.band + ": " + modelData.feedback
                        textFormat: Text.PlainText
                        font: Theme.type.bodyMedium
                        color: Theme.colors.onSurfaceVariant
                        wrapMode: Text.WordWrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }
    }
}
