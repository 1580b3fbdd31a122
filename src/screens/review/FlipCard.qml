import QtQuick
import Orvi.Ui

// A card that turns about its vertical centre line from its front to its back and again. The back
// is turned half a turn of its own, so it reads the right way round once the card has turned.
Item {
    id: flip
    property bool flipped: false
    property Item front
    property Item back
    // 0 shows the front flat, 1 the back; in between the card is on its way.
    property real value: flipped ? 1 : 0
    readonly property bool showsBack: value > 0.5
    readonly property int turnMs: Theme.reduced(460)
    // Built at its target: the first face shows at once, without a turn.
    property bool ready: false

    implicitWidth: Math.max(front ? front.implicitWidth : 0, back ? back.implicitWidth : 0)
    // One height for both faces, the taller one's: turning the card moves nothing around it, so the
    // grade buttons come up where the learner is already looking.
    implicitHeight: Math.max(front ? front.implicitHeight : 0, back ? back.implicitHeight : 0)

    Behavior on value {
        enabled: flip.ready && flip.turnMs > 0
        NumberAnimation { duration: flip.turnMs; easing.type: Easing.InOutCubic }
    }
    Component.onCompleted: ready = true

    // Perspective times a turn about the y axis, about the centre: the bottom row carries depth into
    // w, so the near edge grows and the far edge shrinks.
    function turned(v, w, h) {
        const a = v * Math.PI, c = Math.cos(a), s = Math.sin(a)
        const toCentre = Qt.matrix4x4(1, 0, 0, w / 2, 0, 1, 0, h / 2, 0, 0, 1, 0, 0, 0, 0, 1)
        const back = Qt.matrix4x4(1, 0, 0, -w / 2, 0, 1, 0, -h / 2, 0, 0, 1, 0, 0, 0, 0, 1)
        const turn = Qt.matrix4x4(c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, -0.0015 * s, 0, 0.0015 * c, 1)
        return toCentre.times(turn).times(back)
    }
    transform: Matrix4x4 {
        objectName: "turn"
        matrix: flip.turned(flip.value, flip.width, flip.height)
    }

    onFrontChanged: if (front) front.parent = frontSlot
    onBackChanged: if (back) back.parent = backSlot

    Item {
        id: frontSlot
        objectName: "frontSlot"
        width: flip.width
        height: flip.height
        visible: !flip.showsBack
    }
    Item {
        id: backSlot
        objectName: "backSlot"
        width: flip.width
        height: flip.height
        visible: flip.showsBack
        transform: Scale { origin.x: backSlot.width / 2; xScale: -1 }
    }
    Binding { target: flip.front; property: "width"; value: flip.width; when: flip.front !== null }
    Binding { target: flip.back; property: "width"; value: flip.width; when: flip.back !== null }
    Binding { target: flip.front; property: "height"; value: frontSlot.height; when: flip.front !== null }
    Binding { target: flip.back; property: "height"; value: backSlot.height; when: flip.back !== null }
}
