import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui

// The filled button; while busy it shows only a small white spinner and takes no presses.
Button {
    id: button
    property bool busy: false
    property string iconName

    implicitHeight: 48
    hoverEnabled: true
    font: Theme.type.labelLarge
    Accessible.name: text

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            visible: !button.busy
            Icon {
                visible: button.iconName.length > 0
                name: button.iconName
                size: 18; width: 18; height: 18
                anchors.verticalCenter: parent.verticalCenter
                color: Theme.colors.onPrimary
            }
            Text {
                objectName: "label"
                text: button.text
                font: button.font
                color: Theme.colors.onPrimary
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Spinner {
            objectName: "busySpinner"
            anchors.centerIn: parent
            visible: button.busy
            width: 20; height: 20
            stroke: 2.5
            color: "white"
        }
    }
    background: Rectangle {
        radius: 14
        color: !button.enabled && !button.busy ? Qt.alpha(Theme.colors.onSurface, 0.12)
             : button.pressed ? Qt.darker(Theme.colors.primary, 1.12)
             : button.hovered ? Qt.lighter(Theme.colors.primary, 1.06) : Theme.colors.primary
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.colors.onSurface
    }
}
