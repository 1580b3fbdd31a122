import QtQuick
import Orvi.Ui

// Placeholders standing in for a list while its first load runs.
ListView {
    id: list
    property int count: 6
    objectName: "skeletonList"
    leftMargin: 16; rightMargin: 16; topMargin: 16; bottomMargin: 16
    spacing: 8
    interactive: contentHeight > height
    model: list.count
    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Đang tải"
    delegate: SkeletonBox {
        required property int index
        width: list.width - list.leftMargin - list.rightMargin
        height: 64
        radius: 18
    }
}
