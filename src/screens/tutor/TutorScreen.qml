import QtQuick
import Orvi.Screens

PlaceholderScreen {
    title: "Gia sư"
    iconName: "smart_toy"
}
