import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui

// A filled text field with a leading icon and a label that floats when it has focus or text.
TextField {
    id: field
    property string label
    property string leadingIcon

    font: Theme.type.bodyLarge
    color: Theme.colors.onSurface
    selectionColor: Qt.alpha(Theme.colors.primary, 0.35)
    selectedTextColor: Theme.colors.onSurface
    // Qt gives a password field no accessible name, and makes the placeholder its description,
    // which screen readers read instead: there the label goes, drawn by the label below only.
    placeholderText: echoMode === TextInput.Normal ? "" : label
    placeholderTextColor: "transparent"
    leftPadding: leadingIcon ? 16 + 24 + 12 : 16
    rightPadding: 16
    topPadding: 26
    bottomPadding: 10
    implicitHeight: 60
    hoverEnabled: true
    Accessible.name: label

    readonly property bool floating: activeFocus || text.length > 0

    Text {
        text: field.label
        textFormat: Text.PlainText
        x: field.leftPadding
        y: field.floating ? 9 : (field.height - height) / 2
        font: field.floating ? Theme.type.labelSmall : Theme.type.bodyLarge
        color: field.activeFocus ? Theme.colors.primary : Theme.colors.onSurfaceVariant
        opacity: field.enabled ? 1 : 0.5
        Accessible.ignored: true
        Behavior on y { NumberAnimation { duration: Theme.reduced(Theme.fast); easing.type: Easing.OutCubic } }
    }

    background: Rectangle {
        radius: 14
        color: Theme.dark ? Qt.rgba(1, 1, 1, 0.10) : "#F1F0FA"
        opacity: field.enabled ? 1 : 0.6
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? Theme.colors.primary
                    : field.hovered ? Theme.colors.outline : Qt.alpha(Theme.colors.outlineVariant, 0.5)
        Icon {
            visible: field.leadingIcon.length > 0
            name: field.leadingIcon
            size: 22; width: 22; height: 22
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            color: field.activeFocus ? Theme.colors.primary : Theme.colors.onSurfaceVariant
        }
    }
}
