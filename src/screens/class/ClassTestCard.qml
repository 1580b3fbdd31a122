import QtQuick
import QtQuick.Layouts
import Orvi.Ui

// One test of a class: its type tag, its title, points and state, and a check when done.
AppCard {
    id: card
    property string tag
    property string title
    property string subtitle
    property bool done: false

    horizontalInset: 16
    verticalInset: 12
    accessibleName: card.tag + ", " + card.title + ", " + card.subtitle

    RowLayout {
        width: parent.width
        spacing: 12
        Rectangle {
            objectName: "testTag"
            implicitWidth: tagText.implicitWidth + 16
            implicitHeight: tagText.implicitHeight + 8
            radius: 8
            color: Qt.alpha("#14B8A6", 0.16)
            Text {
                id: tagText
                anchors.centerIn: parent
                text: card.tag
                font.family: Theme.type.labelMedium.family
                font.pixelSize: Theme.type.labelMedium.pixelSize
                font.weight: Font.Bold
                color: "#0F766E"
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "testTitle"
                Layout.fillWidth: true
                text: card.title
                textFormat: Text.PlainText
                font: Theme.type.titleMedium
                color: Theme.colors.onSurface
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "testSubtitle"
                Layout.fillWidth: true
                text: card.subtitle
                textFormat: Text.PlainText
                font: Theme.type.bodyMedium
                color: Theme.colors.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
        Icon {
            objectName: "doneMark"
            visible: card.done
            name: "check_circle"
            size: 24; width: 24; height: 24
            color: Theme.zq.success
        }
        Text {
            visible: !card.done
            text: "›"
            font.pixelSize: 28
            color: Theme.colors.onSurfaceVariant
            Accessible.ignored: true
        }
    }
}
