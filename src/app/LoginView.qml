import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui
import Orvi.App

// The sign-in view: brand gradient, logo, and the card with the form.
Item {
    id: view
    property string notice
    property alias form: form
    signal loggedIn()

    LoginViewState {
        id: form
        onLoggedIn: view.loggedIn()
    }

    BrandGradient { anchors.fill: parent }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: Math.max(column.implicitHeight + 48, height)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(380, scroller.width - 48)
            x: (scroller.width - width) / 2
            y: Math.max(24, (scroller.height - implicitHeight) / 2)
            spacing: 0

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: 72; height: 72; radius: 20
                color: Qt.rgba(1, 1, 1, 0.15)
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.25)
                Text {
                    anchors.centerIn: parent
                    text: "O"
                    color: "white"
                    font.family: Theme.fontFamily
                    font.pixelSize: Math.round(34 * Theme.textScale)
                    font.weight: Font.Black
                    Accessible.ignored: true
                }
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 16
                text: "Orvi"
                color: Theme.zq.onHero
                font.family: Theme.fontFamily
                font.pixelSize: Math.round(36 * Theme.textScale)
                font.weight: Font.Black
                Accessible.role: Accessible.Heading
            }
            Text {
                Layout.fillWidth: true
                Layout.topMargin: 6
                text: "Dịch mọi lúc · Học mọi lúc · Đồng bộ mọi thiết bị"
                color: Theme.zq.onHeroMuted
                font: Theme.type.bodyMedium
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 28
                radius: 18
                color: Theme.colors.surface
                implicitHeight: card.implicitHeight + 48

                ColumnLayout {
                    id: card
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 24 }
                    spacing: 14

                    Text {
                        objectName: "notice"
                        visible: view.notice.length > 0
                        Layout.fillWidth: true
                        text: view.notice
                        font: Theme.type.bodyMedium
                        color: Theme.colors.onSurfaceVariant
                        wrapMode: Text.WordWrap
                    }
                    SegmentedButton {
                        objectName: "modeSelector"
                        Layout.fillWidth: true
                        enabled: !form.busy
                        options: ["Đăng nhập", "Đăng ký"]
                        currentIndex: form.isRegister ? 1 : 0
                        onSelected: index => form.isRegister = index === 1
                    }
                    FilledTextField {
                        id: emailField
                        objectName: "emailField"
                        Layout.fillWidth: true
                        label: "Email"
                        leadingIcon: "mail"
                        enabled: !form.busy
                        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                        text: form.email
                        onTextEdited: form.email = text
                        KeyNavigation.tab: passwordField
                        Keys.onReturnPressed: passwordField.forceActiveFocus()
                        Keys.onEnterPressed: passwordField.forceActiveFocus()
                    }
                    FilledTextField {
                        id: passwordField
                        objectName: "passwordField"
                        Layout.fillWidth: true
                        label: "Mật khẩu"
                        leadingIcon: "lock"
                        enabled: !form.busy
                        echoMode: TextInput.Password
                        passwordCharacter: "•"
                        text: form.password
                        onTextEdited: form.password = text
                        onAccepted: form.submit()
                    }
                    FilledTextField {
                        id: codeField
                        objectName: "codeField"
                        Layout.fillWidth: true
                        visible: form.needCode
                        label: "Mã 2FA (6 số)"
                        leadingIcon: "shield"
                        enabled: !form.busy
                        maximumLength: 6
                        inputMethodHints: Qt.ImhDigitsOnly
                        text: form.code
                        onTextEdited: form.code = text
                        onAccepted: form.submit()
                        onVisibleChanged: if (visible) forceActiveFocus()
                    }
                    FilledButton {
                        objectName: "submitButton"
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        text: form.submitLabel
                        busy: form.busy
                        enabled: !form.busy
                        onClicked: form.submit()
                    }
                    Text {
                        objectName: "errorLine"
                        visible: form.error.length > 0
                        Layout.fillWidth: true
                        text: form.error
                        color: Theme.colors.error
                        font: Theme.type.bodySmall
                        wrapMode: Text.WordWrap
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
            }
        }
    }
}
