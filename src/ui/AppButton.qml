import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui

// Tonal, outlined and text buttons (the filled one is FilledButton). All take 48 of height, so
// mixed buttons line up in a row; the text button draws its 40-high hover shape in the middle.
Button {
    id: button
    // "tonal", "outlined" or "text"
    property string kind: "tonal"
    property string iconName

    implicitHeight: 48
    topInset: kind === "text" ? 4 : 0
    bottomInset: topInset
    leftPadding: kind === "text" ? 12 : 24
    rightPadding: leftPadding
    hoverEnabled: true
    font: Theme.type.labelLarge
    Accessible.name: text

    readonly property color ink: !enabled ? Qt.alpha(Theme.colors.onSurface, 0.38)
                               : kind === "tonal" ? Theme.colors.onSecondaryContainer : Theme.colors.primary

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Icon {
                visible: button.iconName.length > 0
                name: button.iconName
                size: 18; width: 18; height: 18
                anchors.verticalCenter: parent.verticalCenter
                color: button.ink
            }
            Text {
                objectName: "label"
                text: button.text
                font: button.font
                color: button.ink
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    background: Rectangle {
        radius: 14
        color: {
            const base = button.kind === "tonal" ? (button.enabled ? Theme.colors.secondaryContainer : Qt.alpha(Theme.colors.onSurface, 0.12)) : "transparent"
            return button.pressed ? Qt.tint(base, Qt.alpha(button.ink, 0.12))
                 : button.hovered ? Qt.tint(base, Qt.alpha(button.ink, 0.08)) : base
        }
        border.width: button.visualFocus ? 2 : button.kind === "outlined" ? 1 : 0
        border.color: button.visualFocus ? Theme.colors.primary
                    : button.enabled ? Theme.colors.outline : Qt.alpha(Theme.colors.onSurface, 0.12)
    }
}
