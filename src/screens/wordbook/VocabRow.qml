import QtQuick
import Orvi.Ui

// A word's row that is swiped away from right to left, over a box tinted with the danger colour
// with a delete icon at its right end. A drag handler, not a swipe control: the card on it takes
// its own presses for taps, which a control under it would never see.
Item {
    id: row
    default property alias content: slider.data
    signal dismissed()
    // How far the card has been pushed to the left, 0 at rest.
    readonly property real offset: -slider.x
    readonly property int slideMs: Theme.reduced(200)

    implicitHeight: slider.childrenRect.height
    Accessible.role: Accessible.ListItem

    // A row taken back from the list's pool shows its new word at rest.
    function reset() {
        away.stop()
        back.stop()
        slider.x = 0
    }

    Rectangle {
        objectName: "swipeBackground"
        anchors.fill: parent
        radius: 18
        visible: slider.x < 0
        color: Qt.alpha(Theme.zq.danger, 0.15)
        Icon {
            anchors { right: parent.right; rightMargin: 24; verticalCenter: parent.verticalCenter }
            name: "delete"
            size: 24; width: 24; height: 24
            color: Theme.zq.danger
        }
    }

    Item {
        id: slider
        width: row.width
        height: row.height
    }

    DragHandler {
        id: drag
        target: slider
        yAxis.enabled: false
        xAxis.minimum: -row.width
        xAxis.maximum: 0
        onActiveChanged: {
            if (active) return
            if (slider.x < -row.width * 0.4) {
                away.to = -row.width
                away.start()
            } else {
                back.start()
            }
        }
    }
    NumberAnimation {
        id: away
        target: slider; property: "x"
        duration: row.slideMs; easing.type: Easing.OutCubic
        onFinished: row.dismissed()
    }
    NumberAnimation {
        id: back
        target: slider; property: "x"; to: 0
        duration: row.slideMs; easing.type: Easing.OutCubic
    }
}
