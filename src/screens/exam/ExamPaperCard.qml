import QtQuick
import Orvi.Ui

// One paper of the list: trophy, title, level and time limit, chevron.
AppCard {
    id: card
    required property var modelData
    required property int index
    signal chosen(string id)

    objectName: "paper_" + index
    horizontalInset: 16
    verticalInset: 14
    accessibleName: modelData.title + (modelData.subtitle.length > 0 ? ", " + modelData.subtitle : "")
    onTap: () => card.chosen(card.modelData.id)

    Row {
        width: parent.width
        spacing: 14
        Icon {
            name: "emoji_events"
            size: 28; width: 28; height: 28
            color: Theme.colors.primary
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            width: parent.width - 28 - 24 - 2 * parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                objectName: "paperTitle"
                width: parent.width
                text: card.modelData.title
                textFormat: Text.PlainText
                font: Theme.type.titleMedium
                color: Theme.colors.onSurface
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "paperSubtitle"
                width: parent.width
                visible: text.length > 0
                text: card.modelData.subtitle
                textFormat: Text.PlainText
                font: Theme.type.bodyMedium
                color: Theme.colors.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
        Icon {
            name: "chevron_right"
            size: 24; width: 24; height: 24
            color: Theme.colors.onSurfaceVariant
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
