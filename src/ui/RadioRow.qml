import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui

// One choice of a list: a radio mark, a title and an optional subtitle; the whole row is the target.
RadioButton {
    id: row
    property string subtitle
    hoverEnabled: true
    implicitHeight: Math.max(48, column.implicitHeight + 16)
    leftPadding: 52
    Accessible.name: subtitle.length > 0 ? text + ", " + subtitle : text

    indicator: Rectangle {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 20; height: 20; radius: 10
        color: "transparent"
        border.width: 2
        border.color: row.checked ? Theme.colors.primary : Theme.colors.onSurfaceVariant
        opacity: row.enabled ? 1 : 0.38
        Rectangle {
            anchors.centerIn: parent
            width: 10; height: 10; radius: 5
            color: Theme.colors.primary
            visible: row.checked
        }
    }
    contentItem: Column {
        id: column
        spacing: 2
        Text { text: row.text; font: Theme.type.bodyLarge; color: Theme.colors.onSurface; opacity: row.enabled ? 1 : 0.38; width: parent.width; elide: Text.ElideRight }
        ReadingText { visible: row.subtitle.length > 0; text: row.subtitle; width: parent.width }
    }
    background: Rectangle {
        radius: 14
        color: row.pressed ? Qt.alpha(Theme.colors.onSurface, 0.12) : row.hovered ? Qt.alpha(Theme.colors.onSurface, 0.06) : "transparent"
        border.width: row.visualFocus ? 2 : 0
        border.color: Theme.colors.primary
    }
}
