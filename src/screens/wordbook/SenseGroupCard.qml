import QtQuick
import QtQuick.Layouts
import Orvi.Ui

// A numbered dictionary definition: its Vietnamese meaning (or the definition), the definition
// under it, an example and synonym chips.
AppCard {
    id: groupCard
    // number, title, titleIsMeaning, definition, example, synonyms (worked out by the detail state)
    property var card: ({ number: "", title: "", titleIsMeaning: false, definition: "", example: "", synonyms: [] })
    objectName: "senseGroupCard"

    ColumnLayout {
        width: parent.width
        spacing: 4
        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            Text {
                id: number
                objectName: "groupNumber"
                Layout.alignment: Qt.AlignTop
                text: groupCard.card.number
                font.family: Theme.fontFamily
                font.pixelSize: Theme.type.titleSmall.pixelSize
                font.weight: Font.Bold
                color: Theme.colors.primary
            }
            Text {
                objectName: "groupTitle"
                Layout.fillWidth: true
                text: groupCard.card.title
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.type.titleSmall.pixelSize
                font.weight: groupCard.card.titleIsMeaning ? Font.DemiBold : Theme.type.titleSmall.weight
                color: Theme.colors.onSurface
                wrapMode: Text.Wrap
            }
        }
        Text {
            objectName: "groupDefinition"
            visible: text.length > 0
            Layout.fillWidth: true
            leftPadding: number.implicitWidth
            text: groupCard.card.definition
            textFormat: Text.PlainText
            font: Theme.type.bodySmall
            color: Theme.colors.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "groupExample"
            visible: text.length > 0
            Layout.fillWidth: true
            text: groupCard.card.example
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.type.bodySmall.pixelSize
            font.italic: true
            color: Theme.colors.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        Flow {
            visible: groupCard.card.synonyms.length > 0
            Layout.fillWidth: true
            Layout.topMargin: 2
            spacing: 6
            Repeater {
                model: groupCard.card.synonyms
                delegate: Rectangle {
                    required property string modelData
                    objectName: "synonymChip"
                    implicitWidth: chipText.implicitWidth + 16
                    implicitHeight: chipText.implicitHeight + 6
                    radius: 8
                    color: Theme.colors.secondaryContainer
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: parent.modelData
                        textFormat: Text.PlainText
                        font: Theme.type.labelSmall
                        color: Theme.colors.onSecondaryContainer
                    }
                }
            }
        }
    }
}
