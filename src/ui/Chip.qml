import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui

// A choice or filter chip; a filter chip shows a check mark when selected.
AbstractButton {
    id: chip
    property bool filter: false
    checkable: true
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    implicitHeight: 32
    implicitWidth: row.implicitWidth + 24
    Accessible.role: filter ? Accessible.CheckBox : Accessible.RadioButton
    Accessible.name: text
    Accessible.checked: checked

    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Text {
                visible: chip.filter && chip.checked
                text: "✓"
                font: Theme.type.labelLarge
                color: Theme.colors.onSecondaryContainer
            }
            Text {
                text: chip.text
                font: Theme.type.labelLarge
                color: chip.checked ? Theme.colors.onSecondaryContainer : Theme.colors.onSurfaceVariant
            }
        }
    }
    background: Rectangle {
        radius: 8
        opacity: chip.enabled ? 1 : 0.5
        color: {
            const base = chip.checked ? Theme.colors.secondaryContainer : "transparent"
            return chip.pressed ? Qt.tint(base, Qt.alpha(Theme.colors.onSurface, 0.12))
                 : chip.hovered ? Qt.tint(base, Qt.alpha(Theme.colors.onSurface, 0.08)) : base
        }
        border.width: chip.visualFocus ? 2 : chip.checked ? 0 : 1
        border.color: chip.visualFocus ? Theme.colors.primary : Theme.colors.outlineVariant
    }
}
