import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui

// One destination of the navigation bar or rail.
AbstractButton {
    id: item
    property string label
    property string iconName
    property bool selected: false
    property bool extended: false  // icon with the label beside it (the extended rail)

    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.PageTab
    Accessible.name: label
    Accessible.checked: selected
    hoverEnabled: true

    implicitWidth: extended ? 200 : 72
    implicitHeight: extended ? 56 : 64

    contentItem: Item {
        Rectangle {
            id: pill
            width: item.extended ? parent.width - 16 : 56
            height: item.extended ? 48 : 32
            radius: height / 2
            x: item.extended ? 8 : (parent.width - width) / 2
            y: item.extended ? (parent.height - height) / 2 : 8
            color: item.selected ? Qt.alpha(Theme.colors.primary, 0.16)
                 : item.pressed ? Qt.alpha(Theme.colors.onSurface, 0.12)
                 : item.hovered || item.visualFocus ? Qt.alpha(Theme.colors.onSurface, 0.08) : "transparent"
            border.width: item.visualFocus ? 2 : 0
            border.color: Theme.colors.primary
            Behavior on color { ColorAnimation { duration: Theme.reduced(Theme.fast) } }
        }
        Icon {
            id: glyph
            name: item.iconName
            size: 24
            width: 24; height: 24
            color: item.selected ? Theme.colors.primary : Theme.colors.onSurfaceVariant
            x: item.extended ? pill.x + 16 : (parent.width - width) / 2
            y: item.extended ? (parent.height - height) / 2 : pill.y + 4
        }
        Text {
            text: item.label
            font: Theme.type.labelSmall
            color: item.selected ? Theme.colors.primary : Theme.colors.onSurfaceVariant
            elide: Text.ElideRight
            textFormat: Text.PlainText
            // A fixed box with the text centred in it: a width taken from implicitWidth would
            // feed back into the elided layout on every resize.
            x: item.extended ? glyph.x + glyph.width + 12 : 2
            y: item.extended ? (parent.height - height) / 2 : pill.y + pill.height + 4
            width: item.extended ? parent.width - (pill.x + 16 + 24 + 12) - 16 : parent.width - 4
            horizontalAlignment: item.extended ? Text.AlignLeft : Text.AlignHCenter
            Accessible.ignored: true
        }
    }
    background: Item {}
}
