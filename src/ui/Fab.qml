import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui

// The floating action button.
RoundButton {
    id: fab
    property string iconName: "add"
    property string tip: ""

    implicitWidth: 56
    implicitHeight: 56
    radius: 16
    hoverEnabled: true
    Accessible.name: tip
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.text: tip
    ToolTip.delay: 500

    contentItem: Item {
        Icon { anchors.centerIn: parent; name: fab.iconName; size: 24; width: 24; height: 24; color: Theme.colors.onPrimary }
    }
    background: Rectangle {
        radius: 16
        color: fab.pressed ? Qt.darker(Theme.colors.primary, 1.15)
             : fab.hovered ? Qt.lighter(Theme.colors.primary, 1.08) : Theme.colors.primary
        border.width: fab.visualFocus ? 2 : 0
        border.color: Theme.colors.onSurface
    }
}
