import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui

// One of a row of equal-width coloured answer buttons.
Button {
    id: grade
    property string label
    property string hint
    property color tone: Theme.colors.primary

    Layout.fillWidth: true
    Layout.preferredWidth: 1
    Layout.leftMargin: 4
    Layout.rightMargin: 4
    implicitHeight: Math.max(56, column.implicitHeight + topPadding + bottomPadding)
    topPadding: 12; bottomPadding: 12
    hoverEnabled: true
    Accessible.name: hint.length > 0 ? label + ", " + hint : label

    // The label, or the label over its hint, in the middle of the button.
    contentItem: Item {
        implicitWidth: column.implicitWidth
        implicitHeight: column.implicitHeight
        Column {
            id: column
            anchors.centerIn: parent
            width: parent.width
            spacing: 2
            Text {
                objectName: "labelText"
                width: parent.width
                text: grade.label
                font.family: Theme.fontFamily; font.pixelSize: Math.round(14 * Theme.textScale); font.weight: Font.Bold
                color: grade.tone
                horizontalAlignment: Text.AlignHCenter
                Accessible.ignored: true
            }
            Text {
                objectName: "hintText"
                width: parent.width
                visible: grade.hint.length > 0
                text: grade.hint
                font.family: Theme.fontFamily; font.pixelSize: Math.round(10 * Theme.textScale)
                color: grade.tone
                horizontalAlignment: Text.AlignHCenter
                Accessible.ignored: true
            }
        }
    }
    background: Rectangle {
        radius: 14
        color: Qt.alpha(grade.tone, grade.pressed ? 0.25 : grade.hovered ? 0.20 : 0.15)
        border.width: grade.visualFocus ? 2 : 0
        border.color: grade.tone
    }
}
