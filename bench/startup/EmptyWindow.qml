import QtQuick
import QtQuick.Controls.Basic

ApplicationWindow {
    width: 1100
    height: 760
    visible: true
    title: "Empty"
    Button { anchors.centerIn: parent; text: "OK" }
}
