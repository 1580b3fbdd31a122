import QtQuick
import Orvi.Ui

// The standard card. With onTap set it lifts and glows under the pointer, ripples from where it
// is pressed, and is a button for the keyboard and for assistive technology.
Item {
    id: card
    default property alias content: body.data
    // Callers use 16 on every side, 24 on every side, or 16 across and 12 down.
    property real inset: 16
    property real horizontalInset: inset
    property real verticalInset: inset
    // What a tap does. The card reacts (lifts, glows, ripples, shows the hand, takes Tab focus)
    // exactly when a function is set, so connecting the tap is all a caller has to do.
    property var onTap: null
    property bool selected: false
    // What assistive technology reads for a tappable card: the word, the class name.
    property string accessibleName
    readonly property bool tappable: typeof card.onTap === "function"
    readonly property bool hovered: tappable && hover.hovered
    readonly property bool lifted: hovered
    readonly property bool pressed: tappable && tap.pressed
    readonly property int liftMs: Theme.reduced(Theme.fast)

    function activate() {
        if (card.tappable) card.onTap()
    }

    implicitWidth: body.childrenRect.width + 2 * horizontalInset
    implicitHeight: body.childrenRect.height + 2 * verticalInset
    activeFocusOnTab: tappable
    Accessible.role: tappable ? Accessible.Button : Accessible.Grouping
    Accessible.name: accessibleName
    Accessible.focusable: tappable
    Accessible.onPressAction: activate()

    Keys.onPressed: (event) => {
        if (!card.tappable || event.isAutoRepeat) return
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            ripple.press(Qt.point(ripple.width / 2, ripple.height / 2))
            ripple.release()
            card.activate()
        }
    }

    transform: Translate {
        objectName: "lift"
        y: card.lifted ? -2 : 0
        Behavior on y { enabled: card.liftMs > 0; NumberAnimation { duration: card.liftMs; easing.type: Easing.OutCubic } }
    }

    BoxShadow {
        id: shadow
        objectName: "shadow"
        readonly property var glowShadow: Theme.glow(0.12)
        anchors.fill: parent
        anchors.margins: -extent
        radius: 18
        color: card.lifted ? glowShadow.color : Theme.dark ? "#33000000" : "#14282859"
        offsetY: card.lifted ? glowShadow.dy : Theme.dark ? 8 : 6
        blur: card.lifted ? glowShadow.blur : 24
        Behavior on color { enabled: card.liftMs > 0; ColorAnimation { duration: card.liftMs; easing.type: Easing.OutCubic } }
        Behavior on offsetY { enabled: card.liftMs > 0; NumberAnimation { duration: card.liftMs; easing.type: Easing.OutCubic } }
        Behavior on blur { enabled: card.liftMs > 0; NumberAnimation { duration: card.liftMs; easing.type: Easing.OutCubic } }
    }

    Rectangle {
        objectName: "surface"
        anchors.fill: parent
        radius: 18
        color: Theme.colors.surface
    }

    // Inside the border and under the content, cut to the rounded shape.
    Ripple {
        id: ripple
        objectName: "ripple"
        anchors.fill: parent
        anchors.margins: box.border.width
        cornerRadius: 18 - box.border.width
        color: Qt.alpha(Theme.colors.onSurface, 0.10)
        opacity: 0

        function press(point) {
            fade.stop()
            center = point
            opacity = 1
            grow.to = reachFrom(point)
            grow.restart()
        }
        function release() {
            fade.restart()
        }

        NumberAnimation { id: grow; target: ripple; property: "spread"; from: 0; duration: Theme.reduced(300); easing.type: Easing.OutCubic }
        // Spent, the disc goes, and with it the ripple's image.
        NumberAnimation { id: fade; target: ripple; property: "opacity"; to: 0; duration: Theme.reduced(350); onFinished: ripple.spread = 0 }
    }

    Rectangle {
        id: box
        objectName: "box"
        anchors.fill: parent
        radius: 18
        color: "transparent"
        border.width: card.selected ? 1.5 : 1
        border.color: card.selected ? Theme.colors.primary
                    : Qt.alpha(Theme.colors.outlineVariant, card.lifted ? 0.8 : 0.4)
        Behavior on border.color { enabled: card.liftMs > 0; ColorAnimation { duration: card.liftMs; easing.type: Easing.OutCubic } }
    }

    Rectangle { // keyboard focus ring, outside the card so it never hides the selected border
        objectName: "focusRing"
        anchors.fill: parent
        anchors.margins: -3
        radius: 21
        color: "transparent"
        border.width: 2
        border.color: Theme.colors.primary
        visible: card.activeFocus
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.leftMargin: card.horizontalInset
        anchors.rightMargin: card.horizontalInset
        anchors.topMargin: card.verticalInset
        anchors.bottomMargin: card.verticalInset
    }

    HoverHandler {
        id: hover
        enabled: card.tappable
        // A finger on a touch screen does not hover; the card would stay lifted after a tap.
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad | PointerDevice.Stylus
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        id: tap
        enabled: card.tappable
        onPressedChanged: tap.pressed ? ripple.press(ripple.mapFromItem(card, tap.point.pressPosition)) : ripple.release()
        onTapped: card.activate()
    }
}
