import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui
import Orvi.Screens

// The tutor chat: the voice chip, the messages with their corrections, and the input row.
Rectangle {
    id: screen
    property alias tutor: tutor
    color: Theme.windowBackground

    TutorScreenState {
        id: tutor
        onScrollRequested: list.scrollPending = true
    }

    // The newest message comes into view once the frame that shows it is drawn.
    Connections {
        target: screen.Window.window
        enabled: list.scrollPending
        // Bubbles laid out in that frame can still grow the list: a few more frames settle it.
        function onFrameSwapped() {
            if (!list.visible || list.count === 0) {
                list.scrollPending = false
                return
            }
            list.toEnd()
            list.scrollTries += 1
            list.scrollPending = !list.atYEnd && list.scrollTries < 5
            if (!list.scrollPending)
                list.scrollTries = 0
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            Layout.leftMargin: 16
            spacing: 12
            Chip {
                id: voiceChip
                objectName: "voiceChip"
                text: tutor.voiceLabel
                checked: tutor.voice
                onToggled: tutor.voice = checked
                implicitWidth: chipRow.implicitWidth + 24
                contentItem: Item {
                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 6
                        Icon {
                            name: "graphic_eq"
                            size: 18; width: 18; height: 18
                            anchors.verticalCenter: parent.verticalCenter
                            color: voiceChip.checked ? Theme.colors.onSecondaryContainer : Theme.colors.onSurfaceVariant
                        }
                        Text {
                            text: voiceChip.text
                            textFormat: Text.PlainText
                            font: Theme.type.labelLarge
                            anchors.verticalCenter: parent.verticalCenter
                            color: voiceChip.checked ? Theme.colors.onSecondaryContainer : Theme.colors.onSurfaceVariant
                        }
                    }
                }
            }
            Text {
                objectName: "listeningMarker"
                visible: tutor.listening
                text: "🔴 Đang nghe…"
                textFormat: Text.PlainText
                font: Theme.type.labelLarge
                color: Theme.colors.error
            }
            Item { Layout.fillWidth: true }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ResponsiveCenter {
                anchors.fill: parent
                visible: !tutor.empty
                ListView {
                    id: list
                    objectName: "messageList"
                    property bool scrollPending: false
                    property int scrollTries: 0
                    // positionViewAtEnd() stops short of the bottom margin, so atYEnd would never
                    // hold and the newest bubble would sit against the input row.
                    function toEnd() {
                        positionViewAtEnd()
                        contentY = Math.max(originY - topMargin, originY + contentHeight + bottomMargin - height)
                    }
                    model: tutor.messages
                    clip: true
                    spacing: 10
                    topMargin: 8
                    bottomMargin: 12
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    delegate: TutorBubble {
                        width: ListView.view.width
                        maxWidth: Math.min(screen.width * 0.78, ListView.view.width - 24)
                    }
                }
            }

            EmptyState {
                objectName: "emptyState"
                anchors.fill: parent
                visible: tutor.empty
                iconName: "smart_toy"
                title: "Gia sư AI"
                message: "Trò chuyện tiếng Anh — AI sửa lỗi kèm giải thích tiếng Việt."
            }
        }

        LinearProgress {
            objectName: "busyBar"
            Layout.fillWidth: true
            Layout.preferredHeight: 2
            visible: tutor.busy
            indeterminate: true
        }

        ResponsiveCenter {
            Layout.fillWidth: true
            Layout.preferredHeight: inputRow.implicitHeight + 24
            Item {
                RowLayout {
                    id: inputRow
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 8
                    FilledTextField {
                        id: field
                        objectName: "inputField"
                        Layout.fillWidth: true
                        label: "Nhập tiếng Anh…"
                        text: tutor.input
                        onTextEdited: tutor.input = text
                        onAccepted: tutor.send()
                    }
                    IconButton {
                        objectName: "micButton"
                        iconName: tutor.listening ? "mic" : "mic_none"
                        tip: "Nói"
                        enabled: tutor.canListen
                        onClicked: tutor.listenOnce()
                    }
                    FilledButton {
                        objectName: "sendButton"
                        text: "Gửi"
                        enabled: tutor.canSend
                        onClicked: tutor.send()
                    }
                }
            }
        }
    }
}
