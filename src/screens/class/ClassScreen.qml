import QtQuick
import Orvi.Screens

PlaceholderScreen {
    title: "Lớp học"
    iconName: "school"
}
