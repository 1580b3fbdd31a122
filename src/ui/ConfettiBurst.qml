import QtQuick
import Orvi.Ui

// Confetti over a whole screen when fire turns true; taps pass through to what lies below.
ConfettiPainter {
    id: burst
    reducedMotion: Theme.reducedMotion
    running: clock.running
    Accessible.ignored: true
    onBurst: clock.restart()

    NumberAnimation {
        id: clock
        target: burst
        property: "progress"
        from: 0
        to: 1
        duration: 1600
    }
}
