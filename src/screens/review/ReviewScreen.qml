import QtQuick
import Orvi.Screens

PlaceholderScreen {
    title: "Ôn tập"
    iconName: "style"
}
