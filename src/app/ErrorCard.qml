import QtQuick
import QtQuick.Controls.Basic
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

        Column {
            id: column
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "error_outline"; size: 40; width: 40; height: 40
                color: "#B3261E"
            }
            Item { width: 1; height: 4 }
            Text {
                width: parent.width
                text: "Màn hình này gặp lỗi"
                font.pixelSize: 16; font.weight: Font.Bold
                color: "#442726"
                horizontalAlignment: Text.AlignHCenter
            }
            Text {
                objectName: "errorDetails"
                width: parent.width
                text: card.details
                font.pixelSize: 12
                color: "#6B5B5B"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Text {
                width: parent.width
                text: "Thử chuyển tab khác hoặc mở lại app. Chụp màn hình lỗi này gửi hỗ trợ giúp sửa nhanh."
                font.pixelSize: 12
                color: "#6B5B5B"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
        }
    }
}
