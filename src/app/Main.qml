import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui
import Orvi.App

// The application root: the window, its background, and the shell inside the capture popup host.
ApplicationWindow {
    id: window
    title: "Orvi"
    width: 1100
    height: 760
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    color: Theme.windowBackground
    // The page under the shell: the root shell, or the gallery with --gallery.
    property url page: "qrc:/qt/qml/Orvi/App/RootShell.qml"
    font: Theme.type.bodyMedium

    CapturePopupHost {
        anchors.fill: parent
        SafeLoader {
            anchors.fill: parent
            source: window.page
        }
    }
}
