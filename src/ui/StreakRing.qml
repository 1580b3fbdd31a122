import QtQuick
import Orvi.Ui

// Today's progress as a ring, with the streak and the count in the middle; one label for
// assistive technology.
Item {
    id: ring
    property int done: 0
    property int goal: 0
    property int streak: 0
    // The fraction drawn: from 0 when first shown, then from what shows to each new progress.
    property real shown: 0
    readonly property alias texts: texts

    implicitWidth: 132
    implicitHeight: 132
    Accessible.role: Accessible.StaticText
    Accessible.name: texts.label

    StreakRingModel {
        id: texts
        done: ring.done
        goal: ring.goal
        streak: ring.streak
    }

    Behavior on shown {
        enabled: Theme.reduced(900) > 0
        NumberAnimation { duration: Theme.reduced(900); easing.type: Easing.OutCubic }
    }
    Component.onCompleted: ring.shown = Qt.binding(() => texts.progress)

    RingPainter {
        objectName: "ringPainter"
        anchors.fill: parent
        progress: ring.shown
        trackColor: Qt.alpha(Theme.colors.surfaceContainerHighest, 0.6)
        Accessible.ignored: true
    }
    Column {
        anchors.centerIn: parent
        GradientText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: texts.streakText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.type.titleLarge.pixelSize
            font.weight: Font.ExtraBold
            width: implicitWidth
            height: implicitHeight
            Accessible.ignored: true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: texts.countText
            font: Theme.type.labelSmall
            color: Theme.colors.onSurfaceVariant
            Accessible.ignored: true
        }
    }
}
