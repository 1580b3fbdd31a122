import QtQuick
import QtQuick.Layouts
import Orvi.Ui

// A numbered flat sense: the part-of-speech chip, the Vietnamese meaning, an example.
AppCard {
    id: senseCard
    // number, label, meaning, exampleEn, exampleVi (worked out by the detail state)
    property var card: ({ number: "", label: "", meaning: "", exampleEn: "", exampleVi: "" })
    objectName: "senseCard"

    ColumnLayout {
        width: parent.width
        spacing: 4
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                Layout.alignment: Qt.AlignTop
                text: senseCard.card.number
                font.family: Theme.fontFamily
                font.pixelSize: Theme.type.titleMedium.pixelSize
                font.weight: Font.Bold
                color: Theme.colors.primary
            }
            Rectangle {
                objectName: "posChip"
                visible: senseCard.card.label.length > 0
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
                implicitWidth: posText.implicitWidth + 12
                implicitHeight: posText.implicitHeight + 4
                radius: 6
                color: Qt.alpha(Theme.colors.primary, 0.12)
                Text {
                    id: posText
                    anchors.centerIn: parent
                    text: senseCard.card.label
                    textFormat: Text.PlainText
                    font: Theme.type.labelSmall
                    color: Theme.colors.primary
                }
            }
            Text {
                objectName: "senseMeaning"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                text: senseCard.card.meaning
                textFormat: Text.PlainText
                font: Theme.type.titleMedium
                color: Theme.colors.onSurface
                wrapMode: Text.Wrap
            }
        }
        Text {
            visible: text.length > 0
            Layout.fillWidth: true
            text: senseCard.card.exampleEn
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.type.bodyMedium.pixelSize
            font.italic: true
            color: Theme.colors.onSurface
            wrapMode: Text.Wrap
        }
        Text {
            visible: text.length > 0
            Layout.fillWidth: true
            text: senseCard.card.exampleVi
            textFormat: Text.PlainText
            font: Theme.type.bodySmall
            color: Theme.colors.onSurfaceVariant
            wrapMode: Text.Wrap
        }
    }
}
