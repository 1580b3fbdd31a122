import QtQuick
import QtQuick.Shapes
import Orvi.Ui

// A circular indeterminate progress indicator.
Item {
    id: spinner
    property color color: Theme.colors.primary
    property real stroke: 3
    implicitWidth: 36
    implicitHeight: 36
    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Đang tải"

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: spinner.color
            strokeWidth: spinner.stroke
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: spinner.width / 2; centerY: spinner.height / 2
                radiusX: spinner.width / 2 - spinner.stroke; radiusY: radiusX
                startAngle: 0; sweepAngle: 270
            }
        }
        RotationAnimator on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite; running: spinner.visible }
    }
}
