import QtQuick
import Orvi.Ui

// A hot key as a small rounded key cap.
Rectangle {
    property alias keys: label.text
    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 8
    radius: 6
    color: "transparent"
    border.width: 1
    border.color: Theme.zq.hairline

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        font.family: Theme.type.bodySmall.family
        font.pixelSize: Theme.type.bodySmall.pixelSize
        font.weight: Font.Bold
        color: Theme.colors.onSurface
    }
}
