import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui

// The sign-in view.
Rectangle {
    id: view
    property string notice
    signal loggedIn()
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: "#14B8A6" }
        GradientStop { position: 0.5; color: "#0D9488" }
        GradientStop { position: 1; color: "#06B6D4" }
    }
    Text {
        anchors.centerIn: parent
        text: "Orvi"
        font: Theme.type.displaySmall
        color: Theme.zq.onHero
    }
}
