import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui

// Every control and shared component on one page, for reviewing the look.
Rectangle {
    id: gallery
    color: Theme.windowBackground
    readonly property bool wide: width >= 840

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: flow.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds

        GridLayout {
            id: flow
            x: 24; y: 24
            width: scroller.width - 48
            columns: gallery.wide ? 2 : 1
            columnSpacing: 24
            rowSpacing: 20

            GradientHeader {
                Layout.columnSpan: flow.columns
                Layout.fillWidth: true
                title: "Thư viện giao diện"
                subtitle: Theme.dark ? "Giao diện tối" : "Giao diện sáng"
            }

            AppCard {
                Layout.fillWidth: true
                implicitHeight: 120
                Column {
                    spacing: 6
                    SectionHeader { title: "Thẻ thường" }
                    Text { text: "Không phản hồi khi rê chuột."; font: Theme.type.bodyMedium; color: Theme.colors.onSurfaceVariant }
                }
            }
            AppCard {
                Layout.fillWidth: true
                implicitHeight: 120
                tappable: true
                selected: true
                Column {
                    spacing: 6
                    SectionHeader { title: "Thẻ chọn được" }
                    Text { text: "Nhấc lên và phát sáng khi rê chuột."; font: Theme.type.bodyMedium; color: Theme.colors.onSurfaceVariant }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 12
                SectionHeader { title: "Nút và trường nhập" }
                FilledButton { Layout.fillWidth: true; text: "Lưu để học"; iconName: "add" }
                FilledButton { Layout.fillWidth: true; text: "Đang gửi"; busy: true; enabled: false }
                FilledTextField { Layout.fillWidth: true; label: "Email"; leadingIcon: "mail" }
                FilledTextField { Layout.fillWidth: true; label: "Mật khẩu"; leadingIcon: "lock"; text: "secret"; echoMode: TextInput.Password }
                SegmentedButton { Layout.fillWidth: true; options: ["Đăng nhập", "Đăng ký"] }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 12
                SectionHeader { title: "Nút chấm điểm" }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    GradeButton { label: "Quên"; hint: "< 10 phút"; tone: Theme.zq.danger }
                    GradeButton { label: "Khó"; hint: "1 ngày"; tone: Theme.zq.warning }
                    GradeButton { label: "Ổn"; hint: "3 ngày"; tone: Theme.zq.success }
                    GradeButton { label: "Dễ"; tone: Theme.zq.info }
                }
                SectionHeader { title: "Đang tải" }
                LoadingView { Layout.fillWidth: true; implicitHeight: 56 }
                Fab { tip: "Thêm từ (Ctrl+N)" }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 12
                SectionHeader { title: "Các kiểu nút" }
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    AppButton { kind: "tonal"; text: "Nút tông"; iconName: "refresh" }
                    AppButton { kind: "outlined"; text: "Nút viền" }
                    AppButton { kind: "text"; text: "Nút chữ" }
                    AppButton { kind: "outlined"; text: "Tắt"; enabled: false }
                    IconButton { iconName: "mic"; tip: "Nói" }
                    IconButton { iconName: "settings"; tonal: true; tip: "Cài đặt" }
                }
                SectionHeader { title: "Chip" }
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    Chip { text: "A2"; checked: true; autoExclusive: true }
                    Chip { text: "B1"; autoExclusive: true }
                    Chip { text: "Từ vựng"; filter: true; checked: true }
                    Chip { text: "Nghe"; filter: true }
                }
                LinearProgress { Layout.fillWidth: true; value: 0.6 }
                LinearProgress { Layout.fillWidth: true; indeterminate: true }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                SectionHeader { title: "Lựa chọn" }
                RadioRow { Layout.fillWidth: true; text: "DeepL"; subtitle: "Dịch tự nhiên"; checked: true }
                RadioRow { Layout.fillWidth: true; text: "Google"; subtitle: "Nhanh, nhiều ngôn ngữ" }
                DropDown { Layout.fillWidth: true; label: "Trình độ"; model: ["A2", "B1", "B2", "C1"] }
                ExpandableCard {
                    Layout.fillWidth: true
                    title: "Thẻ mở rộng"
                    expanded: true
                    Text { width: parent.width; text: "Nội dung hiện ra khi mở thẻ."; font: Theme.type.bodyMedium; color: Theme.colors.onSurfaceVariant; wrapMode: Text.WordWrap }
                }
                SwipeToDismissRow {
                    Layout.fillWidth: true
                    implicitHeight: 56
                    content: AppCard { width: parent ? parent.width : 0; height: 56; Text { text: "Vuốt sang trái để xoá"; font: Theme.type.bodyMedium; color: Theme.colors.onSurface } }
                }
            }

            AppCard {
                Layout.fillWidth: true
                implicitHeight: 300
                EmptyState {
                    anchors.fill: parent
                    iconName: "menu_book"
                    title: "Chưa có từ nào"
                    message: "Thêm từ đầu tiên bằng nút + hoặc Ctrl+N."
                }
            }
            AppCard {
                Layout.fillWidth: true
                implicitHeight: 300
                ErrorView {
                    anchors.fill: parent
                    message: "Không tải được sổ từ. Kiểm tra mạng rồi thử lại."
                }
            }

            Item {
                Layout.columnSpan: flow.columns
                Layout.fillWidth: true
                implicitHeight: 80
                NavigationBar {
                    anchors.fill: parent
                    model: ListModel {
                        ListElement { label: "Ôn tập"; iconName: "style" }
                        ListElement { label: "Sổ từ"; iconName: "menu_book" }
                        ListElement { label: "Luyện nói"; iconName: "mic" }
                        ListElement { label: "Cài đặt"; iconName: "settings" }
                    }
                    currentIndex: 1
                }
            }
        }
    }

    SnackbarHost {
        id: notices
        Component.onCompleted: show("Đã lưu “apple” vào sổ từ.", 60000)
    }
}
