import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui

// A labelled drop-down in the filled field style.
ComboBox {
    id: box
    property string label
    implicitHeight: 60
    hoverEnabled: true
    font: Theme.type.bodyLarge
    leftPadding: 16
    Accessible.name: label

    contentItem: Column {
        leftPadding: 16
        topPadding: 9
        spacing: 2
        Text { text: box.label; font: Theme.type.labelSmall; color: box.activeFocus ? Theme.colors.primary : Theme.colors.onSurfaceVariant }
        Text { text: box.displayText; font: box.font; color: Theme.colors.onSurface; elide: Text.ElideRight; width: box.width - 64 }
    }
    indicator: Text {
        x: box.width - width - 16
        anchors.verticalCenter: parent.verticalCenter
        text: box.popup.visible ? "▴" : "▾"
        font.pixelSize: 16
        color: Theme.colors.onSurfaceVariant
    }
    background: Rectangle {
        radius: 14
        color: Theme.dark ? Qt.rgba(1, 1, 1, 0.10) : "#F1F0FA"
        opacity: box.enabled ? 1 : 0.6
        border.width: box.activeFocus ? 2 : 1
        border.color: box.activeFocus ? Theme.colors.primary : box.hovered ? Theme.colors.outline : Qt.alpha(Theme.colors.outlineVariant, 0.5)
    }
    delegate: ItemDelegate {
        required property int index
        required property var modelData
        width: box.width
        text: box.textRole ? modelData[box.textRole] : modelData
        font: Theme.type.bodyLarge
        highlighted: box.highlightedIndex === index
        contentItem: Text { text: parent.text; font: parent.font; color: Theme.colors.onSurface; verticalAlignment: Text.AlignVCenter }
        background: Rectangle { color: parent.highlighted ? Qt.alpha(Theme.colors.primary, 0.12) : "transparent" }
    }
    popup.background: Rectangle { radius: 12; color: Theme.colors.surfaceContainer; border.color: Theme.colors.outlineVariant }
}
