import QtQuick
import QtQuick.Layouts
import Orvi.Ui

// One class in the list: the school avatar, its name, "GV: …", and a chevron.
AppCard {
    id: card
    property string title
    property string subtitle

    horizontalInset: 16
    verticalInset: 12
    accessibleName: card.title + ", " + card.subtitle

    RowLayout {
        width: parent.width
        spacing: 16
        Rectangle {
            implicitWidth: 44; implicitHeight: 44; radius: 22
            color: Qt.alpha(Theme.colors.primary, 0.12)
            Icon { anchors.centerIn: parent; name: "school"; size: 24; width: 24; height: 24; color: Theme.colors.primary }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "cardTitle"
                Layout.fillWidth: true
                text: card.title
                textFormat: Text.PlainText
                font: Theme.type.titleMedium
                color: Theme.colors.onSurface
                elide: Text.ElideRight
            }
            Text {
                objectName: "cardSubtitle"
                Layout.fillWidth: true
                text: card.subtitle
                textFormat: Text.PlainText
                font: Theme.type.bodyMedium
                color: Theme.colors.onSurfaceVariant
                elide: Text.ElideRight
            }
        }
        Text { // a chevron
            text: "›"
            font.pixelSize: 28
            color: Theme.colors.onSurfaceVariant
            Accessible.ignored: true
        }
    }
}
