import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui
import Orvi.Screens

// Taking a class test: the countdown, one card per question, "Nộp bài", then the graded result.
Item {
    id: page
    property string testId
    property string title
    property PageReturn returnTo: null
    readonly property string pageTitle: page.title
    readonly property alias take: take
    // "Xong" closes the page; the main window hears it.
    signal closeRequested()

    objectName: "testTakePage"

    TestTakeState {
        id: take
        testId: page.testId
        returnTo: page.returnTo
        onNotice: text => notices.show(text, 0)
        onCloseRequested: page.closeRequested()
    }

    Loader {
        objectName: "skeletonSlot"
        anchors.fill: parent
        active: take.loading
        sourceComponent: SkeletonList { count: 6 }
    }
    Loader {
        objectName: "errorSlot"
        anchors.fill: parent
        active: !take.loading && take.error.length > 0
        sourceComponent: ErrorView {
            objectName: "errorView"
            message: take.error
            onRetry: take.load()
        }
    }

    // The countdown stays in view above the questions, whichever way they scroll.
    Rectangle {
        id: banner
        objectName: "timerBanner"
        visible: answering.visible && take.hasDeadline
        x: questions.columnX
        y: 16
        width: questions.columnWidth
        height: visible ? bannerRow.implicitHeight + 20 : 0
        radius: 14
        color: take.countdownBackground
        Accessible.role: Accessible.Indicator
        Accessible.name: take.countdownText
        Row {
            id: bannerRow
            anchors.centerIn: parent
            spacing: 8
            Text {
                text: "⏱"
                font.pixelSize: Math.round(22 * Theme.textScale)
                color: take.countdownColor
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true
            }
            Text {
                objectName: "countdown"
                text: take.countdownText
                font.family: Theme.type.headlineSmall.family
                font.pixelSize: Theme.type.headlineSmall.pixelSize
                font.weight: Font.ExtraBold
                color: take.countdownColor
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Item {
        id: answering
        anchors.fill: parent
        visible: !take.loading && take.error.length === 0 && !take.hasResult
    }

    ListView {
        id: questions
        objectName: "questionList"
        anchors {
            left: parent.left; right: parent.right; bottom: actions.top
            top: banner.visible ? banner.bottom : parent.top
        }
        visible: answering.visible
        clip: true
        topMargin: 12
        bottomMargin: 12
        spacing: 12
        // Every card stays built, so typed answers and the Tab order never depend on scrolling.
        cacheBuffer: 100000
        readonly property real columnWidth: Math.min(page.width - 32, 760)
        readonly property real columnX: (page.width - columnWidth) / 2
        model: take.questions
        Accessible.role: Accessible.List
        Accessible.name: page.title

        delegate: ClassQuestionCard {
            x: questions.columnX
            width: questions.columnWidth
            take: page.take
        }
    }

    // The hand-in stays under the questions at the window's bottom, with why the last one failed.
    Rectangle {
        id: actions
        objectName: "bottomActions"
        visible: answering.visible
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: visible ? actionColumn.implicitHeight + 24 : 0
        color: Theme.windowBackground
        Rectangle {
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 1
            color: Theme.zq.hairline
        }
        Column {
            id: actionColumn
            x: questions.columnX
            y: 12
            width: questions.columnWidth
            spacing: 8
            Text {
                objectName: "submitProblem"
                width: parent.width
                visible: take.submitProblem.length > 0
                text: take.submitProblem
                textFormat: Text.PlainText
                font: Theme.type.bodyMedium
                color: Theme.colors.error
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            FilledButton {
                id: submit
                objectName: "submitButton"
                width: parent.width
                text: take.submitLabel
                enabled: !take.submitting
                onClicked: take.submit()
            }
        }
    }

    Flickable {
        id: result
        objectName: "resultView"
        anchors.fill: parent
        visible: take.hasResult
        clip: true
        contentHeight: resultColumn.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: resultColumn
            x: (result.width - width) / 2
            y: 16
            width: Math.min(result.width - 32, 760)
            spacing: 12

            Rectangle {
                objectName: "scoreCard"
                width: parent.width
                height: scoreColumn.implicitHeight + 48
                radius: 18
                color: Qt.alpha("#14B8A6", 0.10)
                border.width: 1
                border.color: Qt.alpha("#14B8A6", 0.25)
                Accessible.role: Accessible.StaticText
                Accessible.name: take.scoreText + " điểm"
                Column {
                    id: scoreColumn
                    anchors.centerIn: parent
                    spacing: 4
                    Text {
                        objectName: "score"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: take.scoreText
                        textFormat: Text.PlainText
                        font.family: Theme.type.displaySmall.family
                        font.pixelSize: Theme.type.displaySmall.pixelSize
                        font.weight: Font.ExtraBold
                        color: "#0F766E"
                        Accessible.ignored: true
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "điểm"
                        font: Theme.type.bodyLarge
                        color: Theme.colors.onSurfaceVariant
                        Accessible.ignored: true
                    }
                }
            }

            Repeater {
                model: take.resultLines
                delegate: AppCard {
                    id: line
                    required property var modelData
                    required property int index
                    objectName: "graded_" + index
                    width: resultColumn.width
                    horizontalInset: 16
                    verticalInset: 12
                    accessibleName: modelData.title + (modelData.feedback.length > 0 ? ", " + modelData.feedback : "")
                    Column {
                        width: parent.width
                        spacing: 4
                        Text {
                            width: parent.width
                            text: line.modelData.title
                            textFormat: Text.PlainText
                            font: Theme.type.titleMedium
                            color: Theme.colors.onSurface
                        }
                        ReadingText {
                            objectName: "feedback"
                            width: parent.width
                            visible: text.length > 0
                            text: line.modelData.feedback
                            textFormat: Text.PlainText
                        }
                    }
                }
            }

            FilledButton {
                objectName: "doneButton"
                width: parent.width
                text: "Xong"
                onClicked: take.finish()
            }
        }
    }

    SnackbarHost {
        id: notices
        objectName: "notices"
        avoid: [actions]
    }
}
