import QtQuick
import Orvi.Screens

PlaceholderScreen {
    title: "Cài đặt"
    iconName: "settings"
}
