import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui

// A round icon-only button, standard or tonal; its accessible name is required. It takes 48 of
// room like the other buttons and draws a 40 circle in the middle.
AbstractButton {
    id: button
    property string iconName
    property bool tonal: false
    property color iconColor: tonal ? Theme.colors.onSecondaryContainer : Theme.colors.onSurfaceVariant
    property string tip

    implicitWidth: 48
    implicitHeight: 48
    padding: 0
    topInset: 4; bottomInset: 4; leftInset: 4; rightInset: 4
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: tip
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.text: tip
    ToolTip.delay: 600

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: button.iconName
            size: 24; width: 24; height: 24
            color: button.enabled ? button.iconColor : Qt.alpha(Theme.colors.onSurface, 0.38)
        }
    }
    background: Rectangle {
        radius: width / 2
        color: {
            const base = button.tonal ? Theme.colors.secondaryContainer : "transparent"
            return button.pressed ? Qt.tint(base, Qt.alpha(button.iconColor, 0.12))
                 : button.hovered ? Qt.tint(base, Qt.alpha(button.iconColor, 0.08)) : base
        }
        opacity: button.enabled ? 1 : 0.6
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.colors.primary
    }
}
