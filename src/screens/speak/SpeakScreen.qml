import QtQuick
import Orvi.Screens

PlaceholderScreen {
    title: "Luyện nói"
    iconName: "mic"
}
