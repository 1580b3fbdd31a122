import QtQuick
import QtQuick.Layouts
import Orvi.Ui

// A centred explanation when there is nothing to show, with an optional action. It asks for its
// content plus 32 on every side, so a layout or list without a set height gives it room.
Item {
    id: empty
    property string iconName
    property string title
    property string message
    property Component action: null

    implicitWidth: Math.min(column.implicitWidth, 480) + 64
    implicitHeight: column.implicitHeight + 64

    ColumnLayout {
        id: column
        objectName: "emptyColumn"
        anchors.centerIn: parent
        width: Math.max(0, Math.min(empty.width - 64, 480))
        spacing: 0
        Rectangle {
            objectName: "emptyBadge"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 72; implicitHeight: 72; radius: 36
            color: Qt.alpha(Theme.colors.primary, 0.10)
            Icon { anchors.centerIn: parent; name: empty.iconName; size: 34; width: 34; height: 34; color: Theme.colors.primary }
        }
        Text {
            objectName: "emptyTitle"
            Layout.fillWidth: true; Layout.topMargin: 16
            text: empty.title; font: Theme.type.titleMedium; color: Theme.colors.onSurface
            horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap
        }
        ReadingText {
            objectName: "emptyMessage"
            Layout.fillWidth: true; Layout.topMargin: 8
            text: empty.message
            horizontalAlignment: Text.AlignHCenter
        }
        Loader {
            objectName: "emptyAction"
            Layout.alignment: Qt.AlignHCenter; Layout.topMargin: 20
            active: empty.action !== null
            visible: active
            sourceComponent: empty.action
        }
    }
}
