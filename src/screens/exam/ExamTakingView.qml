import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Orvi.Ui
import Orvi.Screens

// The running paper on one page: back arrow and title, then every section, then the submission.
Item {
    id: taking
    required property ExamScreenState exam
    // The hand-in, which the screen's notices keep clear of.
    readonly property Item mainAction: rows.footerItem
    objectName: "examTaking"

    Row {
        id: top
        x: 8
        y: 8
        width: taking.width - 16
        height: 48
        spacing: 4
        IconButton {
            objectName: "backButton"
            iconName: "arrow_back"
            tip: "Về danh sách đề"
            anchors.verticalCenter: parent.verticalCenter
            onClicked: taking.exam.leave()
        }
        Text {
            objectName: "takingTitle"
            width: top.width - 52
            anchors.verticalCenter: parent.verticalCenter
            text: taking.exam.paperTitle
            textFormat: Text.PlainText
            font: Theme.type.titleLarge
            color: Theme.colors.onSurface
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }

    ListView {
        id: rows
        objectName: "paperRows"
        anchors { left: parent.left; right: parent.right; top: top.bottom; bottom: parent.bottom; topMargin: 4 }
        clip: true
        bottomMargin: 24
        boundsBehavior: Flickable.StopAtBounds
        readonly property real columnWidth: Math.min(rows.width - 32, 760)
        readonly property real columnX: (rows.width - columnWidth) / 2
        model: taking.exam.rows
        ScrollBar.vertical: ScrollBar {}
        Accessible.role: Accessible.List
        Accessible.name: taking.exam.paperTitle

        delegate: ExamPaperRow {
            x: rows.columnX
            width: rows.columnWidth
            exam: taking.exam
        }

        footer: Item {
            width: rows.width
            height: submit.height + 28
            FilledButton {
                id: submit
                objectName: "submitButton"
                y: 20
                x: rows.columnX
                width: rows.columnWidth
                text: "Nộp bài & chấm điểm"
                busy: taking.exam.submitting
                enabled: !taking.exam.submitting
                onClicked: taking.exam.submit()
            }
        }
    }

    // Leaving would throw the answers away: the learner says so first.
    readonly property bool asking: taking.exam.askingToLeave
    onAskingChanged: asking ? leaveDialog.open() : leaveDialog.close()

    Popup {
        id: leaveDialog
        objectName: "leaveDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(400, (parent ? parent.width : 400) - 48)
        modal: true
        focus: true
        padding: 24
        closePolicy: Popup.CloseOnEscape
        // Esc is "Ở lại".
        onClosed: taking.exam.stay()
        T.Overlay.modal: Rectangle { color: Qt.alpha(Theme.colors.scrim, 0.32) }

        background: Rectangle {
            radius: 28
            color: Theme.colors.surfaceContainerHigh
        }
        contentItem: Column {
            spacing: 24
            Accessible.role: Accessible.Dialog
            Accessible.name: leaveQuestion.text
            Text {
                id: leaveQuestion
                objectName: "leaveQuestion"
                width: parent.width
                text: "Thoát bài thi? Các câu trả lời sẽ mất."
                textFormat: Text.PlainText
                font: Theme.type.titleMedium
                color: Theme.colors.onSurface
                wrapMode: Text.WordWrap
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                AppButton {
                    objectName: "stayButton"
                    kind: "text"
                    text: "Ở lại"
                    focus: true
                    onClicked: taking.exam.stay()
                }
                AppButton {
                    objectName: "leaveButton"
                    kind: "text"
                    text: "Thoát"
                    onClicked: taking.exam.backToList()
                }
            }
        }
    }
}
