import QtQuick
import Orvi.Ui

// A settings card: the section's icon in the brand colour and its title, then its content.
AppCard {
    id: section
    property string title
    property string iconName
    default property alias body: items.data

    Accessible.name: title

    Column {
        width: parent.width
        spacing: 12

        Row {
            spacing: 10
            Icon {
                name: section.iconName
                size: 22; width: 22; height: 22
                color: Theme.zq.brand
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                text: section.title
                font: Theme.type.titleMedium
                color: Theme.colors.onSurface
                anchors.verticalCenter: parent.verticalCenter
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
        Column {
            id: items
            width: parent.width
            spacing: 12
        }
    }
}
