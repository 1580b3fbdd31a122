import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui
import Orvi.Screens

// The score of the set, and where to go next.
Flickable {
    id: summary
    required property DrillScreenState drill
    // The look back opens on request and closes whenever the summary goes.
    property bool reviewing: false
    onVisibleChanged: if (!visible) reviewing = false
    contentHeight: Math.max(column.implicitHeight + 48, height)
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    ColumnLayout {
        id: column
        width: Math.min(420, summary.width - 32)
        x: (summary.width - width) / 2
        y: Math.max(24, (summary.height - implicitHeight) / 2)
        spacing: 0

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "emoji_events"
            size: 48; width: 48; height: 48
            color: score.color
        }
        Text {
            textFormat: Text.PlainText
            id: score
            objectName: "summaryScore"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            text: summary.drill.score
            font.family: Theme.fontFamily
            font.pixelSize: Math.round(56 * Theme.textScale)
            font.weight: Font.ExtraBold
            color: summary.drill.scoreTone === "high" ? Theme.zq.success
                 : summary.drill.scoreTone === "low" ? Theme.colors.error : Theme.zq.warning
            Accessible.name: summary.drill.scoreLine
        }
        Text {
            textFormat: Text.PlainText
            objectName: "summaryLine"
            Layout.fillWidth: true
            Layout.topMargin: 4
            text: summary.drill.scoreLine
            font: Theme.type.titleMedium
            color: Theme.colors.onSurface
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Text {
            textFormat: Text.PlainText
            objectName: "shortSetNote"
            Layout.fillWidth: true
            Layout.topMargin: 8
            visible: text.length > 0
            text: summary.drill.shortSetNote
            font: Theme.type.bodyMedium
            color: Theme.colors.onSurfaceVariant
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        FilledButton {
            objectName: "chooseAnotherButton"
            Layout.fillWidth: true
            Layout.topMargin: 28
            text: "Chọn bộ khác"
            onClicked: summary.drill.chooseAnother()
        }
        AppButton {
            objectName: "againButton"
            Layout.fillWidth: true
            Layout.topMargin: 8
            kind: "text"
            text: "Làm bộ mới cùng cài đặt"
            enabled: !summary.drill.loading
            onClicked: summary.drill.start()
        }
        // Room for the spinner is kept, so nothing moves when a new set is on its way.
        Item {
            Layout.fillWidth: true
            Layout.topMargin: 8
            implicitHeight: 24
            Spinner {
                objectName: "againSpinner"
                anchors.centerIn: parent
                width: 24; height: 24
                stroke: 2.5
                visible: summary.drill.loading
            }
        }
        AppButton {
            objectName: "reviewWrongButton"
            Layout.fillWidth: true
            kind: "tonal"
            visible: summary.drill.wrongCards.length > 0
            text: "Xem lại câu sai"
            onClicked: summary.reviewing = !summary.reviewing
        }
        DrillReviewList {
            Layout.fillWidth: true
            Layout.topMargin: 12
            visible: summary.reviewing
            cards: summary.reviewing ? summary.drill.wrongCards : []
        }
    }
}
