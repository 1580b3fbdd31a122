import QtQuick
import Orvi.Ui

// A linear progress indicator: determinate (value 0..1) or indeterminate.
Item {
    id: bar
    property real value: 0
    property bool indeterminate: false
    implicitHeight: 4
    implicitWidth: 200
    Accessible.role: Accessible.ProgressBar
    Accessible.name: indeterminate ? "Đang tải" : Math.round(value * 100) + "%"

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.colors.surfaceContainerHighest
        clip: true
        Rectangle {
            id: fill
            height: parent.height
            radius: height / 2
            color: Theme.colors.primary
            width: bar.indeterminate ? parent.width * 0.3 : parent.width * Math.max(0, Math.min(1, bar.value))
            x: 0
            // The sweep leaves x where it stopped; a determinate bar starts at the edge.
            Connections { target: bar; function onIndeterminateChanged() { if (!bar.indeterminate) fill.x = 0 } }
            NumberAnimation on x {
                running: bar.indeterminate && bar.visible && Theme.reduced(1) > 0
                loops: Animation.Infinite
                from: -fill.width; to: bar.width
                duration: 1400
            }
        }
    }
}
