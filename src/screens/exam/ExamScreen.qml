import QtQuick
import Orvi.Screens

PlaceholderScreen {
    title: "Thi thử"
    iconName: "emoji_events"
}
