import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui

// The standard card. With onTap set it lifts and glows under the pointer and ripples on a tap.
Item {
    id: card
    default property alias content: body.data
    property real inset: 16
    // Set when the card reacts to taps; only such a card lifts, glows, ripples and shows the hand.
    property bool tappable: false
    property bool selected: false
    signal tapped()
    readonly property bool hovered: tappable && hover.hovered
    readonly property bool lifted: hovered

    implicitWidth: body.childrenRect.width + 2 * inset
    implicitHeight: body.childrenRect.height + 2 * inset
    Accessible.role: tappable ? Accessible.Button : Accessible.Grouping

    transform: Translate { y: card.lifted ? -2 : 0; Behavior on y { enabled: Theme.reduced(Theme.fast) > 0; NumberAnimation { duration: Theme.reduced(Theme.fast); easing.type: Easing.OutCubic } } }

    BoxShadow {
        objectName: "shadow"
        readonly property var glowSpec: Theme.glow(0.12)
        anchors.fill: parent
        anchors.margins: -blur
        radius: 18
        color: card.lifted ? glowSpec.color : Theme.dark ? "#33000000" : "#14282859"
        offsetY: card.lifted ? glowSpec.dy : Theme.dark ? 8 : 6
        blur: card.lifted ? glowSpec.blur : 24
        Behavior on color { enabled: Theme.reduced(Theme.fast) > 0; ColorAnimation { duration: Theme.reduced(Theme.fast); easing.type: Easing.OutCubic } }
    }

    Rectangle {
        id: box
        objectName: "box"
        anchors.fill: parent
        radius: 18
        color: Theme.colors.surface
        border.width: card.selected ? 1.5 : 1
        border.color: card.selected ? Theme.colors.primary
                    : Qt.alpha(Theme.colors.outlineVariant, card.lifted ? 0.8 : 0.4)
        clip: true
        Behavior on border.color { enabled: Theme.reduced(Theme.fast) > 0; ColorAnimation { duration: Theme.reduced(Theme.fast); easing.type: Easing.OutCubic } }

        Rectangle { // the ripple
            id: ripple
            property real size: 0
            width: size; height: size; radius: size / 2
            color: Qt.alpha(Theme.colors.onSurface, 0.10)
            opacity: 0
            NumberAnimation on size { id: grow; running: false; from: 0; to: Math.max(box.width, box.height) * 2.2; duration: Theme.reduced(350) }
            NumberAnimation on opacity { id: fade; running: false; from: 1; to: 0; duration: Theme.reduced(450) }
        }
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.margins: card.inset
    }

    HoverHandler {
        id: hover
        enabled: card.tappable
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        enabled: card.tappable
        onTapped: (point) => {
            ripple.x = point.position.x - ripple.width / 2
            ripple.y = point.position.y - ripple.height / 2
            grow.restart(); fade.restart()
            card.tapped()
        }
    }
}
