import QtQuick
import Orvi.Screens

PlaceholderScreen {
    title: "Bài tập"
    iconName: "quiz"
}
