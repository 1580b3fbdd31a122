import QtQuick
import QtQuick.Templates as T
import Orvi.Ui
import Orvi.App

// Holds the whole navigator. The capture popup floats above it and above every dialog and sheet:
// its layer sits in the window's root item over the overlay that those live in.
Item {
    id: host
    default property alias content: body.data
    property alias popupState: popupState

    Item {
        id: body
        anchors.fill: parent
    }

    CapturePopupState {
        id: popupState
        window: host.Window.window
    }

    CapturePopupLayer {
        parent: host.Window.contentItem
        z: (T.Overlay.overlay ? T.Overlay.overlay.z : 0) + 1
        anchors.fill: parent
        popup: popupState
    }
}
