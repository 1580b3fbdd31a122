import QtQuick
import QtQuick.Layouts
import Orvi.Ui

// The bottom navigation bar: icon and label per destination, a pill behind the selected icon.
Rectangle {
    id: bar
    property var model              // label and iconName roles
    property int currentIndex: 0
    signal activated(int index)

    implicitHeight: 66
    color: Theme.colors.surface
    Accessible.role: Accessible.PageTabList

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 1
        color: Qt.alpha(Theme.colors.outlineVariant, 0.5)
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        Repeater {
            model: bar.model
            delegate: NavigationItem {
                required label
                required iconName
                required property int index
                Layout.fillWidth: true
                Layout.fillHeight: true
                objectName: "nav_" + index
                selected: index === bar.currentIndex
                onClicked: bar.activated(index)
            }
        }
    }
}
