import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui
import Orvi.App

// Home view: the loading page, the sign-in view or the main window.
Item {
    id: root
    property alias shell: shellState

    RootShellState { id: shellState }

    BusyIndicator {
        objectName: "loadingSpinner"
        anchors.centerIn: parent
        visible: shellState.loading
        running: visible
    }

    Loader {
        objectName: "loginSlot"
        anchors.fill: parent
        active: !shellState.loading && !shellState.loggedIn
        sourceComponent: LoginView {
            notice: shellState.notice
            onLoggedIn: shellState.onLoggedIn()
        }
    }

    Loader {
        objectName: "mainSlot"
        anchors.fill: parent
        active: !shellState.loading && shellState.loggedIn
        sourceComponent: MainWindow {
            shell: shellState
            windowClass: Responsive.classOf(root.width)
        }
    }
}
