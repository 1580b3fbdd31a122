import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui

// Two or more mutually exclusive choices in one outlined row.
Rectangle {
    id: seg
    property var options: []
    property int currentIndex: 0
    signal selected(int index)

    implicitHeight: 44
    radius: height / 2
    color: "transparent"
    border.width: 1
    border.color: Theme.colors.outline
    opacity: enabled ? 1 : 0.5
    Accessible.role: Accessible.PageTabList

    RowLayout {
        anchors.fill: parent
        anchors.margins: 1
        spacing: 0
        Repeater {
            model: seg.options
            delegate: AbstractButton {
                id: option
                required property string modelData
                required property int index
                readonly property bool chosen: index === seg.currentIndex
                objectName: "segment_" + index
                Layout.fillWidth: true
                Layout.fillHeight: true
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData
                Accessible.checked: chosen
                onClicked: if (!chosen) seg.selected(index)
                contentItem: Text {
                    text: option.modelData
                    font: Theme.type.labelLarge
                    color: option.chosen ? Theme.colors.onSecondaryContainer : Theme.colors.onSurface
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: seg.radius
                    color: option.chosen ? Theme.colors.secondaryContainer
                         : option.pressed ? Qt.alpha(Theme.colors.onSurface, 0.12)
                         : option.hovered ? Qt.alpha(Theme.colors.onSurface, 0.08) : "transparent"
                    border.width: option.visualFocus ? 2 : 0
                    border.color: Theme.colors.primary
                }
            }
        }
    }
}
