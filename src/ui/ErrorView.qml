import QtQuick
import Orvi.Ui

// The standard failed-to-load state.
EmptyState {
    id: view
    signal retry()
    iconName: "cloud_off"
    title: "Mất kết nối"
    action: Component {
        FilledButton {
            objectName: "retryButton"
            text: "Thử lại"
            iconName: "refresh"
            leftPadding: 24; rightPadding: 24
            onClicked: view.retry()
        }
    }
}
