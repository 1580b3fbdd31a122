import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui
import Orvi.Screens

// The writing assistant: the editor with the issues underlined in it, the check, and the list
// of issues with their fixes.
Rectangle {
    id: screen
    property alias assistant: write
    color: Theme.windowBackground

    WriteScreenState {
        id: write
        onTextReplaced: (text, caret) => {
            editor.text = text
            underlay.spaceLines(1.7)
            editor.cursorPosition = caret
            editor.forceActiveFocus()
        }
        onNotice: (text) => snackbar.show(text, 4000)
    }

    // Brings a card that the keyboard reached into view.
    function reveal(item) {
        const top = item.mapToItem(column, 0, 0).y + column.y
        const bottom = top + item.height
        if (top < scroller.contentY + 12)
            scroller.contentY = Math.max(0, top - 12)
        else if (bottom > scroller.contentY + scroller.height - 12)
            scroller.contentY = Math.min(scroller.contentHeight - scroller.height, bottom - scroller.height + 12)
    }

    FontMetrics {
        id: bodyMetrics
        font: Theme.type.bodyLarge
    }

    Flickable {
        id: scroller
        objectName: "scroller"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(860, scroller.width - 40)
            x: (scroller.width - width) / 2
            y: 24
            spacing: 16

            // 1. Header
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                RowLayout {
                    spacing: 10
                    Icon {
                        name: "edit_note"
                        size: 28; width: 28; height: 28
                        color: Theme.zq.brand
                    }
                    Text {
                        text: "Trợ lý viết"
                        font: Theme.type.headlineSmall
                        color: Theme.colors.onSurface
                        Accessible.role: Accessible.Heading
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: "Lỗi được gạch chân ngay trong bài. Bấm vào lỗi bên dưới để sửa."
                    font: Theme.type.bodyMedium
                    color: Theme.colors.onSurfaceVariant
                    wrapMode: Text.WordWrap
                }
            }

            // 2. The editor card
            AppCard {
                id: editorCard
                objectName: "editorCard"
                Layout.fillWidth: true
                inset: 0
                implicitHeight: editorColumn.implicitHeight

                ColumnLayout {
                    id: editorColumn
                    width: parent.width
                    spacing: 0

                    Item { // the toolbar strip, its top corners following the card's
                        Layout.fillWidth: true
                        // As high with "Sửa tất cả" as without it, so that the editor never jumps.
                        implicitHeight: Math.max(toolbar.implicitHeight, 48) + 12
                        // Opaque, so that the square lower half does not darken where it overlaps.
                        readonly property color shade: Qt.tint(Theme.colors.surface, Qt.alpha(Theme.colors.surfaceContainerHighest, 0.4))
                        Rectangle {
                            anchors.fill: parent
                            anchors.margins: 1
                            radius: 17
                            color: parent.shade
                        }
                        Rectangle {
                            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 1; rightMargin: 1 }
                            height: parent.height / 2
                            color: parent.shade
                        }
                        RowLayout {
                            id: toolbar
                            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 16; rightMargin: 12 }
                            spacing: 8
                            Text {
                                objectName: "wordCount"
                                text: write.wordCountLabel
                                font: Theme.type.bodySmall
                                color: Theme.colors.onSurfaceVariant
                            }
                            Item { Layout.fillWidth: true }
                            AppButton {
                                objectName: "applyAllButton"
                                kind: "text"
                                text: "Sửa tất cả"
                                visible: write.issueCount > 0
                                enabled: !write.checking
                                onClicked: write.applyAll()
                            }
                            FilledButton {
                                id: checkButton
                                objectName: "checkButton"
                                text: "Kiểm tra"
                                enabled: write.canCheck
                                implicitHeight: 40
                                leftPadding: 16
                                rightPadding: 18
                                onClicked: write.check()
                                // While a check runs the icon turns into a small spinner; the word stays.
                                contentItem: Item {
                                    implicitWidth: checkRow.implicitWidth
                                    implicitHeight: checkRow.implicitHeight
                                    Row {
                                        id: checkRow
                                        anchors.centerIn: parent
                                        spacing: 8
                                        Item {
                                            width: 18; height: 18
                                            anchors.verticalCenter: parent.verticalCenter
                                            Icon {
                                                objectName: "checkIcon"
                                                anchors.fill: parent
                                                visible: !write.checking
                                                name: "spellcheck"
                                                size: 18
                                                color: Theme.colors.onPrimary
                                            }
                                            Spinner {
                                                objectName: "checkSpinner"
                                                anchors.fill: parent
                                                visible: write.checking
                                                stroke: 2
                                                color: "white"
                                            }
                                        }
                                        Text {
                                            text: checkButton.text
                                            font: checkButton.font
                                            color: checkButton.enabled ? Theme.colors.onPrimary : Qt.alpha(Theme.colors.onSurface, 0.38)
                                            anchors.verticalCenter: parent.verticalCenter
                                        }
                                    }
                                }
                                background: Rectangle {
                                    radius: 12
                                    color: write.checking ? Theme.colors.primary
                                         : !checkButton.enabled ? Qt.alpha(Theme.colors.onSurface, 0.12)
                                         : checkButton.pressed ? Qt.darker(Theme.colors.primary, 1.12)
                                         : checkButton.hovered ? Qt.lighter(Theme.colors.primary, 1.06) : Theme.colors.primary
                                    border.width: checkButton.visualFocus ? 2 : 0
                                    border.color: Theme.colors.onSurface
                                }
                            }
                        }
                    }

                    ScrollView {
                        id: editorScroll
                        objectName: "editorScroll"
                        readonly property real lineStep: Math.ceil(bodyMetrics.height * 1.7)
                        readonly property real pads: editor.topPadding + editor.bottomPadding
                        Layout.fillWidth: true
                        Layout.preferredHeight: Math.max(8 * lineStep + pads, Math.min(10 * lineStep + pads, editor.contentHeight + pads))
                        clip: true

                        TextArea {
                            id: editor
                            objectName: "editor"
                            font: Theme.type.bodyLarge
                            color: Theme.colors.onSurface
                            placeholderText: "Start writing in English…"
                            placeholderTextColor: Theme.colors.onSurfaceVariant
                            selectionColor: Qt.alpha(Theme.colors.primary, 0.3)
                            selectedTextColor: Theme.colors.onSurface
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            padding: 18
                            background: null
                            Accessible.name: "Bài viết"
                            onTextChanged: write.text = text
                            Component.onCompleted: underlay.spaceLines(1.7)
                            // Tab moves on: the essay needs no tab characters, the keyboard needs a way out.
                            Keys.onTabPressed: (event) => editor.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                            Keys.onBacktabPressed: (event) => editor.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)

                            IssueUnderlay {
                                id: underlay
                                objectName: "underlay"
                                anchors.fill: parent
                                z: -1
                                editor: editor
                                marks: write.marks
                            }
                        }
                    }
                }
            }

            // 3. The error line
            Text {
                objectName: "errorLine"
                Layout.fillWidth: true
                visible: write.error.length > 0
                text: write.error
                font: Theme.type.bodyMedium
                color: Theme.colors.error
                wrapMode: Text.WordWrap
            }

            // 4. Nothing found
            Rectangle {
                objectName: "allClearCard"
                Layout.fillWidth: true
                visible: write.allClear
                implicitHeight: clearRow.implicitHeight + 32
                radius: 18
                color: Qt.alpha(Theme.zq.success, 0.12)
                Accessible.role: Accessible.StaticText
                Accessible.name: clearText.text
                RowLayout {
                    id: clearRow
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 16 }
                    spacing: 12
                    Icon {
                        name: "check_circle"
                        size: 24; width: 24; height: 24
                        color: Theme.zq.success
                    }
                    Text {
                        id: clearText
                        Layout.fillWidth: true
                        text: "Tuyệt! Không tìm thấy lỗi nào."
                        font: Theme.type.titleSmall
                        color: Theme.zq.success
                        wrapMode: Text.WordWrap
                    }
                }
            }

            // 5. The issues
            ColumnLayout {
                objectName: "issueSection"
                Layout.fillWidth: true
                visible: write.issueCount > 0
                spacing: 10

                RowLayout {
                    Layout.topMargin: 4
                    spacing: 10
                    Text {
                        text: "Lỗi phát hiện"
                        font: Theme.type.titleMedium
                        color: Theme.colors.onSurface
                        Accessible.role: Accessible.Heading
                    }
                    Rectangle {
                        objectName: "badge"
                        implicitWidth: Math.max(height, badgeText.implicitWidth + 16)
                        implicitHeight: badgeText.implicitHeight + 4
                        radius: height / 2
                        color: Theme.colors.primary
                        Text {
                            id: badgeText
                            objectName: "badgeText"
                            anchors.centerIn: parent
                            text: write.badge
                            font.family: Theme.type.labelMedium.family
                            font.pixelSize: Theme.type.labelMedium.pixelSize
                            font.weight: Font.Bold
                            color: "white"
                        }
                    }
                }

                Repeater {
                    objectName: "issueCards"
                    model: write.issues
                    delegate: IssueCard {
                        objectName: "issueCard_" + index
                        Layout.fillWidth: true
                        busy: write.checking
                        onActivated: write.select(index)
                        onActiveFocusChanged: if (activeFocus) screen.reveal(this)
                        onFixRequested: write.apply(index)
                    }
                }

                AppButton {
                    objectName: "copyButton"
                    kind: "text"
                    iconName: "content_copy"
                    text: "Copy bài viết"
                    onClicked: write.copyText()
                }
            }
        }
    }

    SnackbarHost {
        id: snackbar
    }
}
