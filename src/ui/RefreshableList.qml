import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui

// A list that asks for a reload when pulled down past its top.
ListView {
    id: list
    property bool refreshing: false
    signal refresh()
    readonly property real pullDistance: Math.max(0, -contentY - originY)
    boundsBehavior: Flickable.DragOverBounds
    clip: true

    onDragEnded: if (pullDistance > 72 && !refreshing) refresh()

    header: Item {
        width: list.width
        height: list.refreshing ? 48 : 0
        Spinner { anchors.centerIn: parent; visible: list.refreshing; width: 28; height: 28 }
    }
    Spinner {
        parent: list
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.min(list.pullDistance, 72) - height
        visible: list.pullDistance > 8 && !list.refreshing
        opacity: Math.min(1, list.pullDistance / 72)
        width: 28; height: 28
    }
}
