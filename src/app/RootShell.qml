import QtQuick
import Orvi.Ui
import Orvi.App

// Home view: the loading page, the sign-in view or the main window.
Item {
    id: root
    property alias shell: shellState

    RootShellState { id: shellState }

    LoadingView {
        objectName: "loadingPage"
        anchors.fill: parent
        visible: shellState.loading
    }

    // Built from their files, so that a view that fails shows the error card in its place.
    SafeLoader {
        id: loginSlot
        objectName: "loginSlot"
        anchors.fill: parent
        active: !shellState.loading && !shellState.loggedIn
        source: "LoginView.qml"
        properties: ({ notice: shellState.notice })
    }
    Connections {
        target: loginSlot.item
        ignoreUnknownSignals: true // the error card has no sign-in
        function onLoggedIn() { shellState.onLoggedIn() }
    }

    SafeLoader {
        objectName: "mainSlot"
        anchors.fill: parent
        active: !shellState.loading && shellState.loggedIn
        source: "MainWindow.qml"
        properties: ({ shell: shellState, windowClass: Responsive.classOf(root.width) })
    }
}
