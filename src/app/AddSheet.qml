import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui

// The content of the add-word sheet.
ColumnLayout {
    spacing: 12
    implicitHeight: 240
    Text {
        Layout.leftMargin: 24
        text: "Thêm từ"
        font: Theme.type.titleLarge
        color: Theme.zq.brand
    }
    Text {
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        Layout.fillWidth: true
        text: "Nhập từ hoặc chọn ảnh để thêm vào sổ từ."
        font: Theme.type.bodyMedium
        color: Theme.colors.onSurfaceVariant
        wrapMode: Text.WordWrap
    }
    Item { Layout.fillHeight: true }
}
