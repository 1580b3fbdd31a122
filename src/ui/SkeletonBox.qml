import QtQuick
import Orvi.Ui

// A shimmering placeholder; still with reduced motion. Callers give 64 high and the full width.
ShimmerPainter {
    id: box
    implicitHeight: 64
    radius: 18
    base: Qt.alpha(Theme.colors.surfaceContainerHighest, 0.5)
    highlight: Qt.alpha(Theme.colors.surfaceContainerHighest, 0.9)
    shimmer: !Theme.reducedMotion
    Accessible.ignored: true

    // Goes with the box; it runs only while the box can be seen.
    NumberAnimation on phase {
        from: 0
        to: 1
        duration: 1200
        loops: Animation.Infinite
        running: box.shimmer && box.visible
    }
}
