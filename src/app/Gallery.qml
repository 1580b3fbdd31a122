import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui

// Every control and shared component on one page, for reviewing the look. Wide windows get two
// columns that stack their sections independently, so the gaps stay even.
Rectangle {
    id: gallery
    color: Theme.windowBackground
    readonly property bool wide: width >= 840
    // The whole page, for rendering it in one picture.
    readonly property real pageHeight: page.implicitHeight + 48
    property int cardTaps: 0

    readonly property var leftSections: [cardsSection, emptySection, errorViewSection, errorCardSection, loadingSection, navigationSection]
    readonly property var rightSections: [fieldsSection, buttonsSection, gradeSection, chipsSection, choicesSection, typeSection, noticeSection]

    component Section: ColumnLayout {
        property alias title: heading.title
        spacing: 12
        SectionHeader { id: heading; Layout.fillWidth: true }
    }
    component Caption: ReadingText { Layout.fillWidth: true }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: gallery.pageHeight
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: page
            x: 24; y: 24
            width: scroller.width - 48
            spacing: 20

            GradientHeader {
                objectName: "section_header"
                Layout.fillWidth: true
                title: "Thư viện giao diện"
                subtitle: Theme.dark ? "Giao diện tối · mọi thành phần dùng chung" : "Giao diện sáng · mọi thành phần dùng chung"
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 24
                Repeater {
                    model: gallery.wide ? [gallery.leftSections, gallery.rightSections]
                                        : [gallery.leftSections.concat(gallery.rightSections)]
                    delegate: ColumnLayout {
                        id: column
                        required property var modelData
                        objectName: "galleryColumn"
                        Layout.alignment: Qt.AlignTop
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        spacing: 20
                        Repeater {
                            model: column.modelData
                            delegate: Loader {
                                required property var modelData
                                Layout.fillWidth: true
                                sourceComponent: modelData
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: cardsSection
        Section {
            objectName: "section_cards"
            title: "Thẻ"
            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 16
                rowSpacing: 16
                AppCard {
                    objectName: "plainCard"
                    Layout.fillWidth: true; Layout.preferredWidth: 1; Layout.fillHeight: true
                    ColumnLayout {
                        width: parent.width
                        spacing: 4
                        Text { textFormat: Text.PlainText; text: "Thẻ thường"; font: Theme.type.titleMedium; color: Theme.colors.onSurface }
                        Caption { text: "Không có thao tác chạm: không nhấc lên, không đổi con trỏ." }
                    }
                }
                AppCard {
                    objectName: "selectedCard"
                    Layout.fillWidth: true; Layout.preferredWidth: 1; Layout.fillHeight: true
                    selected: true
                    accessibleName: "Thẻ đang chọn"
                    onTap: function() { gallery.cardTaps++ }
                    ColumnLayout {
                        width: parent.width
                        spacing: 4
                        Text { textFormat: Text.PlainText; text: "Thẻ đang chọn"; font: Theme.type.titleMedium; color: Theme.colors.onSurface }
                        Caption { text: gallery.cardTaps > 0 ? "Đã chạm " + gallery.cardTaps + " lần." : "Viền chính 1,5; chạm để đếm." }
                    }
                }
                AppCard {
                    objectName: "hoverCard"
                    Layout.fillWidth: true; Layout.preferredWidth: 1; Layout.fillHeight: true
                    accessibleName: "Thẻ khi rê chuột"
                    onTap: function() { gallery.cardTaps++ }
                    ColumnLayout {
                        width: parent.width
                        spacing: 4
                        Text { textFormat: Text.PlainText; text: "Khi rê chuột"; font: Theme.type.titleMedium; color: Theme.colors.onSurface }
                        Caption { text: "Nhấc lên 2 và phát sáng màu thương hiệu." }
                    }
                }
                AppCard {
                    objectName: "pressCard"
                    Layout.fillWidth: true; Layout.preferredWidth: 1; Layout.fillHeight: true
                    horizontalInset: 16; verticalInset: 12
                    accessibleName: "Thẻ khi nhấn"
                    onTap: function() { gallery.cardTaps++ }
                    ColumnLayout {
                        width: parent.width
                        spacing: 4
                        Text { textFormat: Text.PlainText; text: "Khi nhấn"; font: Theme.type.titleMedium; color: Theme.colors.onSurface }
                        Caption { text: "Gợn sóng lan từ chỗ chạm, trong góc bo 18." }
                    }
                }
            }
        }
    }

    Component {
        id: emptySection
        Section {
            objectName: "section_empty"
            title: "Trạng thái trống"
            AppCard {
                Layout.fillWidth: true
                inset: 0
                EmptyState {
                    width: parent.width
                    iconName: "menu_book"
                    title: "Chưa có từ nào"
                    message: "Thêm từ đầu tiên bằng nút + hoặc Ctrl+N."
                }
            }
        }
    }

    Component {
        id: errorViewSection
        Section {
            objectName: "section_errorView"
            title: "Lỗi tải"
            AppCard {
                Layout.fillWidth: true
                inset: 0
                ErrorView {
                    width: parent.width
                    message: "Không tải được sổ từ. Kiểm tra mạng rồi thử lại."
                }
            }
        }
    }

    Component {
        id: errorCardSection
        Section {
            objectName: "section_errorCard"
            title: "Màn hình gặp lỗi"
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 260
                radius: 18
                color: "transparent"
                border.width: 1
                border.color: Theme.zq.hairline
                clip: true
                ErrorCard {
                    anchors.fill: parent
                    anchors.margins: 1
                    details: "TypeError: Cannot read property 'word' of undefined"
                }
            }
        }
    }

    Component {
        id: loadingSection
        Section {
            objectName: "section_loading"
            title: "Đang tải"
            LoadingView { Layout.fillWidth: true; implicitHeight: 72 }
            LinearProgress { Layout.fillWidth: true; value: 0.6 }
            LinearProgress { Layout.fillWidth: true; indeterminate: true }
            Caption { text: "Danh sách kéo để tải lại, đang tải:" }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 190
                radius: 18
                color: Theme.colors.surface
                border.width: 1
                border.color: Theme.zq.hairline
                clip: true
                RefreshableList {
                    anchors.fill: parent
                    anchors.margins: 1
                    refreshing: true
                    model: ["apple", "serendipity", "thorough"]
                    delegate: Text {
                        required property string modelData
                        width: ListView.view.width
                        leftPadding: 16; topPadding: 10; bottomPadding: 10
                        text: modelData
                        font: Theme.type.bodyLarge
                        color: Theme.colors.onSurface
                    }
                }
            }
        }
    }

    Component {
        id: navigationSection
        Section {
            objectName: "section_navigation"
            title: "Điều hướng"
            RowLayout {
                Layout.fillWidth: true
                spacing: 16
                NavigationRail {
                    Layout.preferredHeight: 380
                    model: navModel
                    currentIndex: 1
                }
                NavigationRail {
                    Layout.preferredHeight: 380
                    Layout.fillWidth: true
                    Layout.maximumWidth: implicitWidth
                    extended: true
                    model: navModel
                    currentIndex: 2
                }
            }
            NavigationBar {
                Layout.fillWidth: true
                implicitHeight: 66
                model: navModel
                currentIndex: 1
            }
            ListModel {
                id: navModel
                ListElement { label: "Ôn tập"; iconName: "style" }
                ListElement { label: "Sổ từ"; iconName: "menu_book" }
                ListElement { label: "Luyện nói"; iconName: "mic" }
                ListElement { label: "Cài đặt"; iconName: "settings" }
            }
        }
    }

    Component {
        id: fieldsSection
        Section {
            objectName: "section_fields"
            title: "Nút chính và trường nhập"
            FilledButton { Layout.fillWidth: true; text: "Lưu để học"; iconName: "add" }
            FilledButton { Layout.fillWidth: true; text: "Đang gửi"; busy: true; enabled: false }
            FilledTextField { Layout.fillWidth: true; label: "Email"; leadingIcon: "mail" }
            FilledTextField { Layout.fillWidth: true; label: "Mật khẩu"; leadingIcon: "lock"; text: "secret"; echoMode: TextInput.Password; passwordCharacter: "•" }
            SegmentedButton { Layout.fillWidth: true; options: ["Đăng nhập", "Đăng ký"] }
        }
    }

    Component {
        id: buttonsSection
        Section {
            objectName: "section_buttons"
            title: "Các kiểu nút"
            Flow {
                objectName: "buttonRow"
                Layout.fillWidth: true
                spacing: 8
                FilledButton { text: "Nút chính"; leftPadding: 24; rightPadding: 24 }
                AppButton { kind: "tonal"; text: "Nút tông"; iconName: "refresh" }
                AppButton { kind: "outlined"; text: "Nút viền" }
                AppButton { kind: "text"; text: "Nút chữ" }
                AppButton { kind: "outlined"; text: "Tắt"; enabled: false }
                IconButton { iconName: "mic"; tip: "Nói" }
                IconButton { iconName: "settings"; tonal: true; tip: "Cài đặt" }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 16
                Fab { tip: "Thêm từ (Ctrl+N)" }
                AppButton {
                    kind: "outlined"
                    text: "Mở bảng dưới"
                    onClicked: sheet.open()
                }
                Item { Layout.fillWidth: true }
            }
            BottomSheet {
                id: sheet
                objectName: "sheet"
                ColumnLayout {
                    width: parent.width
                    spacing: 12
                    SectionHeader { Layout.leftMargin: 24; title: "Bảng dưới" }
                    Caption { Layout.leftMargin: 24; Layout.rightMargin: 24; text: "Kéo xuống hoặc chạm vùng tối để đóng." }
                    FilledButton { Layout.margins: 24; Layout.topMargin: 0; Layout.fillWidth: true; text: "Đóng"; onClicked: sheet.close() }
                }
            }
        }
    }

    Component {
        id: gradeSection
        Section {
            objectName: "section_grades"
            title: "Nút chấm điểm"
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: -4; Layout.rightMargin: -4
                spacing: 0
                GradeButton { label: "Quên"; hint: "< 10 phút"; tone: Theme.zq.danger }
                GradeButton { label: "Khó"; hint: "1 ngày"; tone: Theme.zq.warning }
                GradeButton { label: "Ổn"; hint: "3 ngày"; tone: Theme.zq.success }
                GradeButton { label: "Dễ"; tone: Theme.zq.info }
            }
        }
    }

    Component {
        id: chipsSection
        Section {
            objectName: "section_chips"
            title: "Chip"
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Chip { text: "A2"; checked: true; autoExclusive: true }
                Chip { text: "B1"; autoExclusive: true }
                Chip { text: "Từ vựng"; filter: true; checked: true }
                Chip { text: "Nghe"; filter: true }
            }
        }
    }

    Component {
        id: choicesSection
        Section {
            objectName: "section_choices"
            title: "Lựa chọn"
            spacing: 8
            RadioRow { Layout.fillWidth: true; text: "DeepL"; subtitle: "Dịch tự nhiên"; checked: true }
            RadioRow { Layout.fillWidth: true; text: "Google"; subtitle: "Nhanh, nhiều ngôn ngữ" }
            DropDown { Layout.fillWidth: true; label: "Trình độ"; model: ["A2", "B1", "B2", "C1"] }
            ExpandableCard {
                Layout.fillWidth: true
                title: "Thẻ mở rộng"
                expanded: true
                ReadingText { width: parent.width; text: "Nội dung hiện ra khi mở thẻ." }
            }
            SwipeToDismissRow {
                Layout.fillWidth: true
                implicitHeight: 56
                content: AppCard {
                    width: parent ? parent.width : 0
                    height: 56
                    horizontalInset: 16; verticalInset: 12
                    Text { textFormat: Text.PlainText; anchors.verticalCenter: parent.verticalCenter; text: "Vuốt sang trái để xoá"; font: Theme.type.bodyMedium; color: Theme.colors.onSurface }
                }
            }
        }
    }

    Component {
        id: typeSection
        Section {
            objectName: "section_type"
            title: "Kiểu chữ"
            spacing: 6
            GradientText {
                objectName: "gradientWord"
                text: "serendipity"
                font: Theme.type.displaySmall
            }
            Text { textFormat: Text.PlainText; text: "Tiêu đề màn hình"; font: Theme.type.headlineMedium; color: Theme.colors.onSurface }
            Text { textFormat: Text.PlainText; text: "Tiêu đề thẻ · 12"; font: Theme.type.titleLarge; color: Theme.colors.onSurface }
            Text { textFormat: Text.PlainText; text: "Tiêu đề mục"; font: Theme.type.titleMedium; color: Theme.colors.onSurface }
            ReadingText {
                Layout.fillWidth: true
                large: true
                color: Theme.colors.onSurface
                text: "Chữ đọc cỡ lớn: một sự tình cờ may mắn, khi ta tìm thấy điều tốt đẹp mà không hề đi tìm nó."
            }
            Caption { text: "Chữ thường, phụ đề: mỗi dòng cao gấp 1,45 lần cỡ chữ để dễ đọc khi văn bản xuống nhiều dòng." }
            Text { textFormat: Text.PlainText; text: "Nhãn nút"; font: Theme.type.labelLarge; color: Theme.colors.primary }
            Text { textFormat: Text.PlainText; text: "CHÚ THÍCH NHỎ"; font: Theme.type.labelSmall; color: Theme.colors.onSurfaceVariant }
            Text {
                textFormat: Text.PlainText
                objectName: "emojiLine"
                text: "🔒 📚 🎓 🔴 ✏️ ⭐ ⏳ 💬 🎉"
                font.pixelSize: Math.round(24 * Theme.textScale)
                color: Theme.colors.onSurface
            }
        }
    }

    Component {
        id: noticeSection
        Section {
            objectName: "section_notice"
            title: "Thông báo"
            Item {
                Layout.fillWidth: true
                implicitHeight: 80
                SnackbarHost {
                    objectName: "notices"
                    Component.onCompleted: show("Đã lưu “apple” vào sổ từ.", 24 * 3600 * 1000)
                }
            }
        }
    }
}
