import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui

// Shown in place of a view that failed to build. Fixed colours: the theme may be what failed.
Rectangle {
    id: card
    property string details
    color: "#FFFBFB"
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Flickable {
        anchors.fill: parent
        anchors.margins: 24
        contentHeight: Math.max(column.implicitHeight, height)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0
            Icon {
                objectName: "errorIcon"
                Layout.alignment: Qt.AlignHCenter
                name: "error_outline"; size: 40
                implicitWidth: 40; implicitHeight: 40
                color: "#B3261E"
            }
            Text {
                textFormat: Text.PlainText
                objectName: "errorTitle"
                Layout.fillWidth: true
                Layout.topMargin: 12
                text: "Màn hình này gặp lỗi"
                font.pixelSize: 16; font.weight: Font.Bold
                color: "#442726"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
            Text {
                textFormat: Text.PlainText
                objectName: "errorDetails"
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: card.details
                font.pixelSize: 12
                color: "#6B5B5B"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Text {
                textFormat: Text.PlainText
                objectName: "errorHint"
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: "Thử chuyển tab khác hoặc mở lại app. Chụp màn hình lỗi này gửi hỗ trợ giúp sửa nhanh."
                font.pixelSize: 12
                color: "#6B5B5B"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
        }
    }
}
