import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui

// Stands in for a tab whose screen is still being built.
Rectangle {
    id: screen
    property string title
    property string iconName
    color: Theme.windowBackground

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 12
        Icon { Layout.alignment: Qt.AlignHCenter; name: screen.iconName; size: 48; width: 48; height: 48; color: Theme.colors.primary }
        Text {
            Layout.fillWidth: true
            text: screen.title
            font: Theme.type.headlineMedium
            color: Theme.colors.onSurface
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            Layout.fillWidth: true
            text: "Màn hình này sắp có trong bản tới."
            font: Theme.type.bodyMedium
            color: Theme.colors.onSurfaceVariant
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        FilledTextField {
            objectName: "draft"
            Layout.fillWidth: true
            label: "Ghi chú nhanh"
        }
    }
}
