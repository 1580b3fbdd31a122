import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui

// The filled button; while busy it shows a small spinner and takes no presses.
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
                text: button.text
                font: button.font
                color: Theme.colors.onPrimary
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        BusyIndicator {
            objectName: "busySpinner"
            anchors.centerIn: parent
            visible: button.busy
            running: visible
            width: 22; height: 22
            contentItem: Item {
                implicitWidth: 22; implicitHeight: 22
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: "transparent"
                    border.width: 2.5
                    border.color: Qt.rgba(1, 1, 1, 0.35)
                }
                Rectangle { // the moving head of the ring
                    width: 6; height: 6; radius: 3
                    color: "white"
                    x: (parent.width - width) / 2
                    y: 0
                }
                RotationAnimator on rotation { from: 0; to: 360; duration: 900; loops: Animation.Infinite; running: button.busy }
            }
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
