import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Orvi.Ui

// A modal sheet that rises from the bottom; a click on the dimmed area or a drag down closes it.
Drawer {
    id: sheet
    edge: Qt.BottomEdge
    modal: true
    dim: true
    interactive: true
    width: parent ? parent.width : 0
    height: Math.min(implicitHeight, parent ? parent.height * 0.9 : implicitHeight)
    topPadding: 28
    leftPadding: 0; rightPadding: 0; bottomPadding: 0

    T.Overlay.modal: Rectangle { color: Qt.alpha(Theme.colors.scrim, 0.32) }

    background: Rectangle {
        color: Theme.colors.surface
        radius: 28
        Rectangle { // square off the bottom corners
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 28
            color: parent.color
        }
        Rectangle { // drag handle
            width: 32; height: 4; radius: 2
            anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: 12 }
            color: Qt.alpha(Theme.colors.onSurfaceVariant, 0.4)
        }
    }
}
