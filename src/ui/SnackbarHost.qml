import QtQuick
import Orvi.Ui

// Floating transient notices at the bottom of the window; show(text, ms) replaces the current one.
// A notice never covers the screen's main button: an item named in `avoid` (the button, or the
// bar of bottom actions) that sits where the notice would show lifts it above, wherever that item
// has scrolled to.
Item {
    id: host
    property int defaultDuration: 4000
    property string text
    property var avoid: []
    // How far the notice stands above its place at the bottom, to keep clear of `avoid`.
    property real lift: 0
    anchors.fill: parent

    function show(message, duration) {
        host.text = message
        timer.interval = duration > 0 ? duration : defaultDuration
        timer.restart()
        host.place()
    }

    function place() {
        const items = host.avoid ? host.avoid : []
        let bottom = host.height - 16
        // One lift can bring the notice over another item: go round until nothing is covered.
        for (let round = 0; round <= items.length; ++round) {
            let moved = false
            for (let i = 0; i < items.length; ++i) {
                const item = items[i]
                if (!item || !item.visible || item.width <= 0 || item.height <= 0) continue
                const r = item.mapToItem(host, 0, 0, item.width, item.height)
                const top = bottom - notice.height
                const left = (host.width - notice.width) / 2
                if (r.y < bottom && r.y + r.height > top && r.x < left + notice.width && r.x + r.width > left) {
                    bottom = r.y - 8
                    moved = true
                }
            }
            if (!moved) break
        }
        // Never off the top, however much there is to avoid.
        host.lift = Math.max(0, Math.min(host.height - 16 - bottom, host.height - 24 - notice.height))
    }

    onHeightChanged: place()

    Rectangle {
        id: notice
        objectName: "snackbar"
        visible: timer.running
        anchors.horizontalCenter: parent.horizontalCenter
        y: host.height - 16 - height - host.lift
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
    // The avoided items can scroll or move under a shown notice; follow them while it shows.
    Timer {
        interval: 50
        repeat: true
        running: timer.running && !!host.avoid && host.avoid.length > 0
        onTriggered: host.place()
    }
}
