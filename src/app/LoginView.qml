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
        onFocusField: field => (field === "email" ? emailField : passwordField).forceActiveFocus()
    }

    // The learner can type the address at once.
    Component.onCompleted: emailField.forceActiveFocus()

    BrandGradient { anchors.fill: parent }

    Flickable {
        id: scroller
        objectName: "scroller"
        anchors.fill: parent
        contentHeight: Math.max(page.y + column.implicitHeight + 24, height)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        // Centred as the idle form (down to the main button), so that the fields stay where the
        // learner looks when the error line or the code field appears: the card grows downwards.
        // The column sits in a plain item, since moving a layout makes it lay out again at once.
        Item {
            id: page
            width: Math.min(380, scroller.width - 48)
            height: column.implicitHeight
            x: (scroller.width - width) / 2
            y: Math.max(24, (scroller.height - column.restingHeight) / 2)

            ColumnLayout {
                id: column
                // Read from placed items, which the error line and the code field below them never move.
                readonly property real restingHeight: formCard.y + card.anchors.topMargin + passwordField.y
                                                      + passwordField.height + card.spacing + submitButton.Layout.topMargin
                                                      + submitButton.height + card.anchors.bottomMargin
                width: parent.width
                spacing: 0

                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    width: 72; height: 72; radius: 20
                    color: Qt.rgba(1, 1, 1, 0.15)
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.25)
                    Text {
                        textFormat: Text.PlainText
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
                    textFormat: Text.PlainText
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 16
                    text: "Orvi"
                    color: Theme.zq.onHero
                    font.family: Theme.fontFamily
                    font.pixelSize: Math.round(36 * Theme.textScale)
                    font.weight: Font.Black
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                ReadingText {
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    text: "Dịch mọi lúc · Học mọi lúc · Đồng bộ mọi thiết bị"
                    color: Theme.zq.onHeroMuted
                    horizontalAlignment: Text.AlignHCenter
                }

                Rectangle {
                    id: formCard
                    Layout.fillWidth: true
                    Layout.topMargin: 28
                    radius: 18
                    color: Theme.colors.surface
                    implicitHeight: card.implicitHeight + 48

                    ColumnLayout {
                        id: card
                        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 24 }
                        spacing: 14

                        ReadingText {
                            objectName: "notice"
                            visible: view.notice.length > 0
                            Layout.fillWidth: true
                            text: view.notice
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
                            validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
                            text: form.code
                            onTextEdited: form.code = text
                            onAccepted: form.submit()
                            onVisibleChanged: if (visible) forceActiveFocus()
                        }
                        FilledButton {
                            id: submitButton
                            objectName: "submitButton"
                            Layout.fillWidth: true
                            Layout.topMargin: 4
                            text: form.submitLabel
                            busy: form.busy
                            enabled: !form.busy
                            onClicked: form.submit()
                        }
                        Text {
                            textFormat: Text.PlainText
                            id: errorLine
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
}
