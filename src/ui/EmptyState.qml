import QtQuick
import QtQuick.Layouts
import Orvi.Ui

// A centred explanation when there is nothing to show, with an optional action.
Item {
    id: empty
    property string iconName
    property string title
    property string message
    property Component action: null

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 480)
        spacing: 0
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 72; height: 72; radius: 36
            color: Qt.alpha(Theme.colors.primary, 0.10)
            Icon { anchors.centerIn: parent; name: empty.iconName; size: 34; width: 34; height: 34; color: Theme.colors.primary }
        }
        Text {
            objectName: "emptyTitle"
            Layout.fillWidth: true; Layout.topMargin: 16
            text: empty.title; font: Theme.type.titleMedium; color: Theme.colors.onSurface
            horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap
        }
        Text {
            objectName: "emptyMessage"
            Layout.fillWidth: true; Layout.topMargin: 8
            text: empty.message; font: Theme.type.bodyMedium; color: Theme.colors.onSurfaceVariant
            horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap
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
