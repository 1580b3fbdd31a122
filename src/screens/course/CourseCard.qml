import QtQuick
import QtQuick.Layouts
import Orvi.Ui

// One course of the catalogue: its title, subtitle and facts, and "Vào học" or "Đăng ký".
AppCard {
    id: card
    property string title
    property string subtitle
    property string facts
    property bool enrolled: false
    signal enrollClicked()
    signal openClicked()

    horizontalInset: 16
    verticalInset: 12

    RowLayout {
        width: parent.width
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "courseTitle"
                Layout.fillWidth: true
                text: card.title
                textFormat: Text.PlainText
                font: Theme.type.titleMedium
                color: Theme.colors.onSurface
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "courseSubtitle"
                Layout.fillWidth: true
                visible: card.subtitle.length > 0
                text: card.subtitle
                textFormat: Text.PlainText
                font: Theme.type.bodyMedium
                color: Theme.colors.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "courseFacts"
                Layout.fillWidth: true
                Layout.topMargin: 2
                text: card.facts
                textFormat: Text.PlainText
                font: Theme.type.bodySmall
                color: Theme.colors.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
        AppButton {
            objectName: "openButton"
            visible: card.enrolled
            kind: "text"
            text: "Vào học"
            Accessible.name: "Vào học " + card.title
            onClicked: card.openClicked()
        }
        FilledButton {
            objectName: "enrollButton"
            visible: !card.enrolled
            text: "Đăng ký"
            leftPadding: 20; rightPadding: 20
            Accessible.name: "Đăng ký " + card.title
            onClicked: card.enrollClicked()
        }
    }
}
