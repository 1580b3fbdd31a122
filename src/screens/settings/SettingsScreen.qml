import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui
import Orvi.Screens
import Orvi.Platform

// The settings tab: engine, own key, profile, desktop actions, the speaking board, sign-out.
Rectangle {
    id: screen
    readonly property alias settings: settings
    // Raised once the session has ended; the shell starts again at the sign-in view.
    signal signedOut()

    objectName: "settingsScreen"
    color: Theme.windowBackground

    SettingsScreenState {
        id: settings
        onKeyCleared: keyField.forget()
        onSignedOut: screen.signedOut()
    }

    // The control the keyboard reached comes into view: the column is taller than most windows.
    function reveal(item) {
        for (let up = item; up !== column; up = up.parent)
            if (!up) return
        const top = item.mapToItem(column, 0, 0).y + column.y
        const bottom = top + item.height
        if (top < scroller.contentY + 12)
            scroller.contentY = Math.max(0, top - 12)
        else if (bottom > scroller.contentY + scroller.height - 12)
            scroller.contentY = Math.min(scroller.contentHeight - scroller.height, bottom - scroller.height + 12)
    }
    Connections {
        target: screen.Window.window
        function onActiveFocusItemChanged() {
            if (screen.visible && screen.Window.activeFocusItem) screen.reveal(screen.Window.activeFocusItem)
        }
    }

    Loader {
        objectName: "errorSlot"
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: errorSignOut.top }
        active: settings.error.length > 0
        sourceComponent: ErrorView {
            objectName: "errorView"
            message: settings.error
            onRetry: settings.load()
        }
    }
    // Settings that do not load must not lock the learner in: signing out still works below.
    AppButton {
        id: errorSignOut
        objectName: "errorSignOutButton"
        visible: settings.error.length > 0
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 24 }
        height: visible ? implicitHeight : 0
        kind: "text"
        iconName: "logout"
        text: "Đăng xuất"
        enabled: !settings.signingOut
        onClicked: settings.signOut()
    }
    Loader {
        objectName: "loadingSlot"
        anchors.fill: parent
        active: settings.loading
        sourceComponent: LoadingView {}
    }

    Flickable {
        id: scroller
        objectName: "scroller"
        anchors.fill: parent
        visible: !settings.loading && settings.error.length === 0
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            objectName: "column"
            width: Math.min(scroller.width - 32, 760)
            x: (scroller.width - width) / 2
            y: 24
            spacing: 16

            Text {
                textFormat: Text.PlainText
                objectName: "title"
                text: "Cài đặt"
                font: Theme.type.headlineSmall
                color: Theme.colors.onSurface
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            SettingsSection {
                objectName: "engineSection"
                width: parent.width
                title: "Engine dịch"
                iconName: "translate"

                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: "Để \"Tự động\" là Orvi tự chọn engine tốt nhất đang bật."
                    font: Theme.type.bodyMedium
                    color: Theme.colors.onSurfaceVariant
                    wrapMode: Text.WordWrap
                }
                DropDown {
                    objectName: "engineSelector"
                    width: parent.width
                    label: "Engine"
                    model: settings.engineChoices
                    textRole: "label"
                    currentIndex: settings.engineIndex
                    onActivated: index => settings.engineIndex = index
                }
                Flow {
                    objectName: "enginePills"
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: settings.enginePills
                        delegate: Rectangle {
                            required property var modelData
                            readonly property color ink: modelData.available ? Theme.zq.success
                                                                             : Theme.colors.onSurfaceVariant
                            width: pill.implicitWidth + 20
                            height: pill.implicitHeight + 8
                            radius: height / 2
                            color: Qt.alpha(ink, modelData.available ? 0.14 : 0.08)
                            Text {
                                id: pill
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                text: modelData.label
                                font.family: Theme.type.bodySmall.family
                                font.pixelSize: Theme.type.bodySmall.pixelSize
                                font.weight: Font.Bold
                                color: parent.ink
                            }
                        }
                    }
                }
            }

            SettingsSection {
                objectName: "keySection"
                width: parent.width
                title: "Dùng API key riêng"
                iconName: "key"

                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: "Tự dán API key DeepL/Google của bạn để dịch chất lượng cao mà không tốn hạn mức Orvi. Key được lưu an toàn."
                    font: Theme.type.bodyMedium
                    color: Theme.colors.onSurfaceVariant
                    wrapMode: Text.WordWrap
                }
                DropDown {
                    objectName: "providerSelector"
                    width: parent.width
                    label: "Nhà cung cấp"
                    model: settings.providerChoices
                    textRole: "label"
                    currentIndex: settings.providerIndex
                    onActivated: index => settings.providerIndex = index
                }
                FilledTextField {
                    id: keyField
                    objectName: "keyField"
                    width: parent.width
                    leadingIcon: "key"
                    label: settings.keyHint
                    echoMode: TextInput.Password
                    passwordCharacter: "•"
                    passwordMaskDelay: 0
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhHiddenText | Qt.ImhNoPredictiveText
                                      | Qt.ImhNoAutoUppercase
                    // Setting the text, unlike clear(), also drops the undo history, which
                    // would otherwise bring the key back.
                    function forget() {
                        text = " "
                        text = ""
                    }
                    onTextChanged: if (text.length === 0 && canUndo) forget()
                    onAccepted: settings.save(text)
                }
                FilledButton {
                    objectName: "saveButton"
                    width: parent.width
                    text: "Lưu cài đặt"
                    onClicked: settings.save(keyField.text)
                }
                StatusLine {
                    objectName: "engineMsg"
                    text: settings.engineMsg
                    tone: settings.engineTone
                }
            }

            SettingsSection {
                objectName: "profileSection"
                width: parent.width
                title: "Hồ sơ người học"
                iconName: "person"

                FilledTextField {
                    objectName: "fullNameField"
                    width: parent.width
                    label: "Họ và tên"
                    text: settings.fullName
                    onTextEdited: settings.fullName = text
                }
                FilledTextField {
                    objectName: "ageField"
                    width: parent.width
                    label: "Tuổi (vd 5) — gia sư dạy phù hợp lứa tuổi"
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: settings.age
                    onTextEdited: settings.age = text
                }
                FilledTextField {
                    objectName: "phoneField"
                    width: parent.width
                    label: "Số điện thoại"
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                    text: settings.phone
                    onTextEdited: settings.phone = text
                }
                FilledTextField {
                    objectName: "parentNameField"
                    width: parent.width
                    label: "Tên phụ huynh"
                    text: settings.parentName
                    onTextEdited: settings.parentName = text
                }
                FilledTextField {
                    objectName: "parentPhoneField"
                    width: parent.width
                    label: "SĐT phụ huynh"
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                    text: settings.parentPhone
                    onTextEdited: settings.parentPhone = text
                }
                FilledButton {
                    objectName: "saveProfileButton"
                    width: parent.width
                    text: "Lưu hồ sơ"
                    onClicked: settings.saveProfile()
                }
                StatusLine {
                    objectName: "profileMsg"
                    text: settings.profileMsg
                    tone: settings.profileTone
                }
            }

            SettingsSection {
                objectName: "desktopSection"
                width: parent.width
                title: "Dịch mọi nơi (desktop)"
                iconName: "bolt"

                Repeater {
                    model: [
                        { keys: settings.clipboardKeys, what: "Dịch đoạn đang copy trong clipboard" },
                        { keys: settings.screenKeys, what: "Chụp một vùng màn hình → OCR → dịch" }
                    ]
                    delegate: RowLayout {
                        id: shortcut
                        required property var modelData
                        required property int index
                        readonly property bool recording: settings.recording === index
                        objectName: "shortcut_" + index
                        width: parent.width
                        spacing: 12
                        KeyCap {
                            id: keyCap
                            objectName: "keyCap"
                            keys: shortcut.recording ? "Ấn tổ hợp mới… (Esc để hủy)" : shortcut.modelData.keys
                            border.color: shortcut.recording ? Theme.colors.primary : Theme.zq.hairline
                            // Takes the next combination, ahead of the window's own shortcuts.
                            Keys.onShortcutOverride: event => event.accepted = shortcut.recording
                            Keys.onPressed: event => {
                                if (!shortcut.recording) return
                                settings.recordKey(event.key, event.modifiers)
                                event.accepted = true
                            }
                            onActiveFocusChanged: if (!activeFocus && shortcut.recording) settings.cancelRecording()
                            Accessible.role: Accessible.StaticText
                            Accessible.name: keys
                        }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: shortcut.modelData.what
                            font: Theme.type.bodySmall
                            color: Theme.colors.onSurfaceVariant
                            wrapMode: Text.WordWrap
                        }
                        AppButton {
                            objectName: "changeKeys"
                            visible: settings.canChangeKeys
                            kind: "text"
                            text: "Đổi"
                            Accessible.name: "Đổi phím tắt: " + shortcut.modelData.what
                            onClicked: {
                                settings.startRecording(shortcut.index)
                                keyCap.forceActiveFocus()
                            }
                        }
                    }
                }
                AppButton {
                    objectName: "defaultKeys"
                    visible: settings.canChangeKeys
                    kind: "text"
                    text: "Mặc định"
                    Accessible.name: "Phím tắt mặc định"
                    onClicked: settings.restoreDefaultKeys()
                }
                RowLayout {
                    width: parent.width
                    spacing: 12
                    AppButton {
                        objectName: "clipboardButton"
                        kind: "outlined"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        iconName: "content_paste"
                        text: "Dịch clipboard"
                        onClicked: settings.translateClipboard()
                    }
                    AppButton {
                        objectName: "screenButton"
                        kind: "outlined"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        iconName: "screenshot_monitor"
                        text: "Chụp & dịch"
                        onClicked: settings.translateScreen()
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "hotKeyWarning"
                    visible: settings.hotKeyWarning
                    width: parent.width
                    text: settings.hotKeyWarningText
                    font: Theme.type.bodySmall
                    color: Theme.colors.error
                    wrapMode: Text.WordWrap
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "diagnostics"
                    width: parent.width
                    text: "🔧 " + settings.diagnostics
                    font: Theme.type.bodySmall
                    color: Theme.colors.onSurfaceVariant
                    wrapMode: Text.WordWrap
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: "Đóng cửa sổ (X) sẽ thu Orvi về khay hệ thống — bấm icon ở khay để mở lại."
                    font: Theme.type.bodySmall
                    color: Theme.colors.onSurfaceVariant
                    wrapMode: Text.WordWrap
                }
                // Off unless the learner turns it on; then Orvi starts in the tray at login.
                Autostart { id: autostart }
                Switch {
                    id: autostartSwitch
                    objectName: "autostartSwitch"
                    width: parent.width
                    padding: 0
                    topPadding: 6
                    bottomPadding: 6
                    text: "Khởi động cùng hệ thống"
                    font: Theme.type.bodyMedium
                    checked: autostart.enabled
                    // A toggle sets checked by hand; bind it back so that a refused write shows
                    // the entry's real state again.
                    onToggled: {
                        autostart.enabled = checked
                        checked = Qt.binding(() => autostart.enabled)
                    }
                    Accessible.name: text
                    indicator: Rectangle {
                        implicitWidth: 44
                        implicitHeight: 24
                        x: autostartSwitch.width - width
                        y: (autostartSwitch.height - height) / 2
                        radius: height / 2
                        color: autostartSwitch.checked ? Theme.colors.primary : Theme.colors.surfaceContainerHighest
                        border.width: autostartSwitch.checked ? 0 : 1
                        border.color: autostartSwitch.visualFocus ? Theme.colors.primary : Theme.colors.outline
                        Rectangle {
                            width: 18
                            height: 18
                            radius: 9
                            y: 3
                            x: autostartSwitch.checked ? parent.width - width - 3 : 3
                            color: autostartSwitch.checked ? Theme.colors.onPrimary : Theme.colors.outline
                            Behavior on x { NumberAnimation { duration: Theme.reduced(Theme.fast); easing.type: Easing.OutCubic } }
                        }
                    }
                    contentItem: Text {
                        textFormat: Text.PlainText
                        text: autostartSwitch.text
                        font: autostartSwitch.font
                        color: Theme.colors.onSurface
                        verticalAlignment: Text.AlignVCenter
                        rightPadding: autostartSwitch.indicator.width + 12
                        wrapMode: Text.WordWrap
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "autostartError"
                    width: parent.width
                    visible: autostart.error !== ""
                    text: autostart.error
                    font: Theme.type.bodySmall
                    color: Theme.colors.error
                    wrapMode: Text.WordWrap
                }
            }

            SettingsSection {
                objectName: "deviceSection"
                width: parent.width
                title: "Thiết bị Orvi"
                iconName: "headset"

                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: "Loa/board Orvi để luyện nói. Bật nguồn board — Orvi sẽ đọc mã 6 số — nhập vào đây để liên kết; board sẽ nhớ bạn, chào đúng tên và lưu tiến độ."
                    font: Theme.type.bodyMedium
                    color: Theme.colors.onSurfaceVariant
                    wrapMode: Text.WordWrap
                }
                RowLayout {
                    width: parent.width
                    spacing: 12
                    FilledTextField {
                        objectName: "codeField"
                        Layout.fillWidth: true
                        label: "Nhập mã 6 số board đọc…"
                        maximumLength: 8
                        inputMethodHints: Qt.ImhDigitsOnly
                        text: settings.deviceCode
                        onTextEdited: settings.deviceCode = text
                        onAccepted: settings.bindDevice()
                    }
                    FilledButton {
                        objectName: "bindButton"
                        text: "Liên kết"
                        leftPadding: 24; rightPadding: 24
                        onClicked: settings.bindDevice()
                    }
                }
                StatusLine {
                    objectName: "deviceMsg"
                    text: settings.deviceMsg
                    tone: settings.deviceTone
                }
                Repeater {
                    model: settings.devices
                    delegate: ColumnLayout {
                        id: deviceRow
                        required property var modelData
                        required property int index
                        readonly property bool asking: settings.unbindAsked.length > 0
                                                       && settings.unbindAsked === modelData.deviceId
                        objectName: "device_" + index
                        width: parent.width
                        spacing: 4
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 12
                            Icon {
                                name: "smart_toy"
                                size: 22
                                Layout.preferredWidth: 22
                                Layout.preferredHeight: 22
                                color: Theme.colors.onSurfaceVariant
                            }
                            Text {
                                textFormat: Text.PlainText
                                objectName: "deviceName"
                                Layout.fillWidth: true
                                text: modelData.label
                                font: Theme.type.bodyMedium
                                color: Theme.colors.onSurface
                                elide: Text.ElideRight
                            }
                            AppButton {
                                objectName: "unbindButton"
                                kind: "text"
                                text: "Gỡ"
                                visible: !deviceRow.asking
                                Accessible.name: "Gỡ " + deviceRow.modelData.label
                                onClicked: settings.askUnbind(deviceRow.modelData.deviceId)
                            }
                        }
                        // Unlinking is not undone from here (the board must be paired again): ask.
                        RowLayout {
                            objectName: "unbindConfirm"
                            Layout.fillWidth: true
                            visible: deviceRow.asking
                            spacing: 8
                            Text {
                                objectName: "unbindQuestion"
                                Layout.fillWidth: true
                                text: "Gỡ liên kết " + deviceRow.modelData.label + "?"
                                textFormat: Text.PlainText
                                font: Theme.type.bodyMedium
                                color: Theme.colors.onSurface
                                wrapMode: Text.WordWrap
                            }
                            AppButton {
                                objectName: "unbindCancel"
                                kind: "text"
                                text: "Huỷ"
                                onClicked: settings.cancelUnbind()
                            }
                            AppButton {
                                objectName: "unbindYes"
                                kind: "tonal"
                                text: "Gỡ"
                                Accessible.name: "Gỡ liên kết " + deviceRow.modelData.label
                                onClicked: settings.unbindDevice(deviceRow.modelData.deviceId)
                            }
                        }
                    }
                }
            }

            AppButton {
                objectName: "signOutButton"
                anchors.horizontalCenter: parent.horizontalCenter
                kind: "text"
                iconName: "logout"
                text: "Đăng xuất"
                enabled: !settings.signingOut
                onClicked: settings.signOut()
            }
        }
    }
}
