import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui
import Orvi.Screens

// The papers of one exam type, under the title, the two practice links and the type chips.
Item {
    id: list
    required property ExamScreenState exam
    objectName: "examList"

    ColumnLayout {
        id: column
        width: Math.min(760, list.width - 32)
        x: (list.width - width) / 2
        y: 20
        height: list.height - 20
        spacing: 0

        Text {
            objectName: "listTitle"
            Layout.fillWidth: true
            text: "Thi thử — đề chuẩn hóa"
            textFormat: Text.PlainText
            font: Theme.type.headlineSmall
            color: Theme.colors.onSurface
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.Heading
        }
        Text {
            Layout.fillWidth: true
            Layout.topMargin: 4
            text: "Làm đủ 4 kỹ năng, chấm + quy đổi thang chính thức."
            textFormat: Text.PlainText
            font: Theme.type.bodyMedium
            color: Theme.colors.onSurfaceVariant
            wrapMode: Text.WordWrap
        }

        ExamLinkCard {
            objectName: "gameCard"
            Layout.fillWidth: true
            Layout.topMargin: 16
            highlighted: true
            emoji: "🎮"
            title: "Game luyện Aptis"
            subtitle: "6 dạng: điền từ · ngữ pháp · sắp xếp · nối · nghe"
            onClicked: list.exam.openUrl("/orvi/web/aptis-game.html")
        }
        ExamLinkCard {
            objectName: "writingSpeakingCard"
            Layout.fillWidth: true
            Layout.topMargin: 10
            emoji: "✍️"
            title: "Luyện Viết & Nói Aptis"
            subtitle: "Template + bài mẫu + cụm từ khoá theo trung tâm"
            onClicked: list.exam.openUrl("/orvi/web/aptis-ws.html")
        }

        Flow {
            objectName: "typeChips"
            Layout.fillWidth: true
            Layout.topMargin: 16
            spacing: 8
            Repeater {
                model: [{ value: "toeic", label: "TOEIC" }, { value: "ielts", label: "IELTS" },
                        { value: "vstep", label: "VSTEP" }, { value: "aptis", label: "Aptis" }]
                delegate: Chip {
                    required property var modelData
                    objectName: "type_" + modelData.value
                    text: modelData.label
                    // Shown from the state alone: tapping the chosen chip keeps it chosen.
                    checkable: false
                    checked: list.exam.type === modelData.value
                    onClicked: list.exam.selectType(modelData.value)
                }
            }
        }

        Text {
            objectName: "listError"
            Layout.fillWidth: true
            Layout.topMargin: 12
            visible: list.exam.error.length > 0
            text: list.exam.error
            textFormat: Text.PlainText
            font: Theme.type.bodyMedium
            color: Theme.colors.error
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 12

            Spinner {
                objectName: "listSpinner"
                anchors.centerIn: parent
                visible: list.exam.loading
            }
            ListView {
                id: papers
                objectName: "paperList"
                anchors.fill: parent
                visible: !list.exam.loading && list.exam.papers.length > 0
                clip: true
                spacing: 10
                bottomMargin: 16
                model: list.exam.loading ? [] : list.exam.papers
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                Accessible.role: Accessible.List
                Accessible.name: "Danh sách đề"
                delegate: ExamPaperCard {
                    width: papers.width
                    onChosen: id => list.exam.start(id)
                }
            }
            Text {
                objectName: "emptyText"
                anchors.centerIn: parent
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                visible: list.exam.noPapers
                text: "Chưa có đề cho loại này."
                textFormat: Text.PlainText
                font: Theme.type.bodyLarge
                color: Theme.colors.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
    }
}
