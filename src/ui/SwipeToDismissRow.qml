import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui

// A row that is removed by swiping it to the left, over a red background with a delete icon.
SwipeDelegate {
    id: row
    signal dismissed()
    property alias content: body.data
    hoverEnabled: true
    padding: 0
    Accessible.role: Accessible.ListItem

    swipe.right: Rectangle {
        width: row.width
        height: row.height
        radius: 18
        color: Qt.alpha(Theme.zq.danger, 0.15)
        Icon {
            anchors { right: parent.right; rightMargin: 24; verticalCenter: parent.verticalCenter }
            name: "delete"; size: 24; width: 24; height: 24
            color: Theme.zq.danger
        }
    }
    swipe.onCompleted: row.dismissed()
    contentItem: Item {
        id: body
        implicitHeight: childrenRect.height
    }
    background: Item {}
}
