import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui

// A card with a title row that opens and closes its content.
AppCard {
    id: card
    property string title
    property bool expanded: false
    default property alias details: detailsBody.data
    implicitHeight: header.height + (expanded ? detailsBody.childrenRect.height + 12 : 0) + 2 * verticalInset
    Behavior on implicitHeight { enabled: Theme.reduced(Theme.fast) > 0; NumberAnimation { duration: Theme.reduced(Theme.fast); easing.type: Easing.OutCubic } }
    clip: true

    AbstractButton {
        id: header
        width: parent.width
        height: 40
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        Accessible.role: Accessible.Button
        Accessible.name: card.title
        Accessible.checked: card.expanded
        onClicked: card.expanded = !card.expanded
        contentItem: Item {
            Text { text: card.title; font: Theme.type.titleMedium; color: Theme.colors.onSurface; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                text: "▾"; rotation: card.expanded ? 180 : 0
                font.pixelSize: 18; color: Theme.colors.onSurfaceVariant
            }
        }
        background: Rectangle { radius: 10; color: header.visualFocus ? Qt.alpha(Theme.colors.primary, 0.10) : header.hovered ? Qt.alpha(Theme.colors.onSurface, 0.05) : "transparent" }
    }
    Item {
        id: detailsBody
        y: header.height + 12
        width: parent.width
        visible: card.expanded
        height: childrenRect.height
    }
}
