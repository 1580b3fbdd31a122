import QtQuick
import Orvi.Screens

PlaceholderScreen {
    title: "Sổ từ"
    iconName: "menu_book"
}
