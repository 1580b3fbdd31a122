import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui
import Orvi.Screens

// The scores of a marked paper, one row per skill, then the way back to the list.
Flickable {
    id: result
    required property ExamScreenState exam
    objectName: "examResult"
    contentHeight: column.implicitHeight + 48
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: column
        width: Math.min(560, result.width - 32)
        x: (result.width - width) / 2
        y: 24
        spacing: 12

        Text {
            objectName: "resultTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: result.exam.scoreTitle
            textFormat: Text.PlainText
            font: Theme.type.headlineSmall
            color: Theme.colors.onSurface
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        AppCard {
            width: parent.width
            horizontalInset: 20
            verticalInset: 8
            Column {
                width: parent.width
                Repeater {
                    model: result.exam.scoreRows
                    delegate: Item {
                        id: scoreRow
                        required property var modelData
                        required property int index
                        objectName: "score_" + modelData.key
                        width: parent.width
                        height: Math.max(label.implicitHeight, value.implicitHeight) + 16
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData.label + ": " + modelData.value
                        Text {
                            id: label
                            objectName: "scoreLabel"
                            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                            width: parent.width - value.width - 12
                            text: scoreRow.modelData.label
                            textFormat: Text.PlainText
                            font.family: Theme.type.titleMedium.family
                            font.pixelSize: Theme.type.titleMedium.pixelSize
                            font.weight: Font.DemiBold
                            color: Theme.colors.onSurface
                            elide: Text.ElideRight
                            Accessible.ignored: true
                        }
                        Text {
                            id: value
                            objectName: "scoreValue"
                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                            text: scoreRow.modelData.value
                            textFormat: Text.PlainText
                            font.family: Theme.type.headlineMedium.family
                            font.pixelSize: Theme.type.headlineMedium.pixelSize
                            font.weight: Font.Bold
                            color: Theme.colors.primary
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }

        FilledButton {
            objectName: "backToListButton"
            width: parent.width
            text: "Về danh sách đề"
            onClicked: result.exam.backToList()
        }

        // Below the way back, so that it stays in reach however long the look back is.
        ExamReviewList {
            width: parent.width
            exam: result.exam
        }
    }
}
