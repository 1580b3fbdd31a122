import QtQuick
import Orvi.Ui

// Floating transient notices at the bottom of the window; show(text, ms) replaces the current one.
Item {
    id: host
    property int defaultDuration: 4000
    property string text
    anchors.fill: parent

    function show(message, duration) {
        host.text = message
        timer.interval = duration > 0 ? duration : defaultDuration
        timer.restart()
    }

    Rectangle {
        id: notice
        objectName: "snackbar"
        visible: timer.running
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 16 }
        width: Math.min(parent.width - 32, label.implicitWidth + 32)
        height: label.implicitHeight + 28
        radius: 14
        color: Theme.colors.inverseSurface
        Accessible.role: Accessible.AlertMessage
        Accessible.name: host.text
        ReadingText {
            id: label
            anchors.centerIn: parent
            width: Math.min(implicitWidth, host.width - 64)
            text: host.text
            color: Theme.colors.inverseOnSurface
        }
    }
    Timer { id: timer }
}
