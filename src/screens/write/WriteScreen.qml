import QtQuick
import Orvi.Screens

PlaceholderScreen {
    title: "Viết"
    iconName: "edit_note"
}
