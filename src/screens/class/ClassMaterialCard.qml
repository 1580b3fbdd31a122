import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui

// A teaching material: closed it shows its title; open, its text and its address, all as plain
// text (a teacher's text never loads an image or changes the layout, and the address is not a
// link).
AppCard {
    id: card
    property string title
    property string body
    property string link
    property bool expanded: false

    horizontalInset: 16
    verticalInset: 12
    implicitHeight: header.height + (expanded ? details.height + 8 : 0) + 2 * verticalInset
    clip: true

    AbstractButton {
        id: header
        objectName: "materialHeader"
        width: parent.width
        height: Math.max(40, titleText.implicitHeight + 12)
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        Accessible.role: Accessible.Button
        Accessible.name: card.title
        Accessible.checkable: true
        Accessible.checked: card.expanded
        onClicked: card.expanded = !card.expanded
        contentItem: Item {
            Text {
                id: titleText
                objectName: "materialTitle"
                anchors { left: parent.left; right: chevron.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                text: card.title
                textFormat: Text.PlainText
                font: Theme.type.titleMedium
                color: Theme.colors.onSurface
                wrapMode: Text.WordWrap
            }
            Text {
                id: chevron
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                text: "▾"
                rotation: card.expanded ? 180 : 0
                font.pixelSize: 18
                color: Theme.colors.onSurfaceVariant
                Accessible.ignored: true
            }
        }
        background: Rectangle {
            radius: 10
            color: header.visualFocus ? Qt.alpha(Theme.colors.primary, 0.10)
                 : header.hovered ? Qt.alpha(Theme.colors.onSurface, 0.05) : "transparent"
        }
    }

    Column {
        id: details
        y: header.height + 8
        width: parent.width
        spacing: 8
        visible: card.expanded
        ReadingText {
            objectName: "materialBody"
            width: parent.width
            visible: card.body.length > 0
            text: card.body
            textFormat: Text.PlainText
            large: true
            color: Theme.colors.onSurface
        }
        Text {
            objectName: "materialLink"
            width: parent.width
            visible: card.link.length > 0
            text: card.link
            textFormat: Text.PlainText
            font: Theme.type.bodyMedium
            color: "#0D9488"
            wrapMode: Text.WrapAnywhere
        }
    }
}
