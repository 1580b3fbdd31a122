import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui
import Orvi.Screens

// The wordbook tab: header, then placeholders, the error view, or the list (with the detail beside
// it on wide windows).
Rectangle {
    id: screen
    readonly property alias wordbook: wordbook
    readonly property bool wide: Responsive.classOf(Window.width) >= Responsive.Expanded
    // The wordbook's keys rest while another tab or a page shows, and while a text field edits.
    readonly property bool keysActive: screen.visible && !wordbook.editsText(Window.activeFocusItem)
    // Raised for the main window, which opens the page over the tabs.
    signal openPage(url source, string title, var properties)

    objectName: "wordbookScreen"
    color: Theme.windowBackground

    WordbookScreenState {
        id: wordbook
        wide: screen.wide
        onNotice: (text, ms) => notices.show(text, ms)
        onPageRequested: (title, word) => screen.openPage(Qt.resolvedUrl("VocabDetail.qml"), title,
                                                          { vocab: word, speaker: wordbook })
    }

    Shortcut {
        sequence: "F5"
        enabled: screen.keysActive
        onActivated: wordbook.refresh()
    }
    Shortcut {
        sequence: "Ctrl+F"
        enabled: screen.keysActive
        onActivated: pane.focusSearch()
    }
    Shortcut {
        sequence: "Down"
        enabled: screen.keysActive && pane.visible
        onActivated: pane.moveFocus(1)
    }
    Shortcut {
        sequence: "Up"
        enabled: screen.keysActive && pane.visible
        onActivated: pane.moveFocus(-1)
    }
    Shortcut {
        sequence: "Delete"
        enabled: screen.keysActive && pane.visible
        onActivated: pane.deleteFocused()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        GradientHeader {
            objectName: "wordbookHeader"
            Layout.fillWidth: true
            title: "Sổ từ"
            subtitle: wordbook.subtitle
        }

        Item {
            id: content
            Layout.fillWidth: true
            Layout.fillHeight: true

            Loader {
                objectName: "skeletonSlot"
                anchors.fill: parent
                active: wordbook.loading
                sourceComponent: SkeletonList { count: 6 }
            }
            Loader {
                objectName: "errorSlot"
                anchors.fill: parent
                active: !wordbook.loading && wordbook.error.length > 0
                sourceComponent: ErrorView {
                    objectName: "errorView"
                    message: wordbook.error
                    onRetry: wordbook.load()
                }
            }

            // One list for both layouts, so that a resize keeps its place and its rows.
            VocabList {
                id: pane
                objectName: "vocabList"
                visible: !wordbook.loading && wordbook.error.length === 0
                width: screen.wide ? 360 : parent.width
                height: parent.height
                wordbook: screen.wordbook
                showSelection: screen.wide
            }
            Rectangle {
                objectName: "paneDivider"
                visible: pane.visible && screen.wide
                x: 360
                width: 1
                height: parent.height
                color: Qt.alpha(Theme.colors.outlineVariant, 0.5)
            }
            Item {
                objectName: "detailPane"
                visible: pane.visible && screen.wide
                x: 361
                width: parent.width - 361
                height: parent.height

                Loader {
                    objectName: "detailSlot"
                    anchors.fill: parent
                    active: parent.visible && wordbook.hasShownWord
                    sourceComponent: VocabDetail {
                        vocab: wordbook.shownWord
                        speaker: screen.wordbook
                    }
                }
                EmptyState {
                    objectName: "chooseWord"
                    anchors.fill: parent
                    visible: !wordbook.hasShownWord
                    iconName: "touch_app"
                    title: "Chọn một từ"
                    message: "Bấm vào từ bên trái để xem chi tiết."
                }
            }
        }
    }

    // The notice of a delete that can still be undone; it stands as long as the state keeps the
    // delete waiting. Other notices show above it.
    Rectangle {
        id: undoNotice
        objectName: "undoNotice"
        visible: wordbook.undoText.length > 0
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 16 }
        width: Math.min(parent.width - 32, undoRow.implicitWidth + 32)
        height: Math.max(undoRow.implicitHeight, 48) + 12
        radius: 14
        color: Theme.colors.inverseSurface
        Accessible.role: Accessible.AlertMessage
        Accessible.name: wordbook.undoText

        RowLayout {
            id: undoRow
            anchors { fill: parent; leftMargin: 16; rightMargin: 8 }
            spacing: 8
            ReadingText {
                objectName: "undoLabel"
                Layout.fillWidth: true
                Layout.maximumWidth: undoNotice.parent.width - 64 - undoButton.implicitWidth
                text: wordbook.undoText
                textFormat: Text.PlainText
                color: Theme.colors.inverseOnSurface
                elide: Text.ElideRight
                maximumLineCount: 2
            }
            AbstractButton {
                id: undoButton
                objectName: "undoButton"
                implicitWidth: undoButtonText.implicitWidth + 24
                implicitHeight: 48
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                text: "Hoàn tác"
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: wordbook.undoDelete()
                contentItem: Text {
                    id: undoButtonText
                    text: undoButton.text
                    textFormat: Text.PlainText
                    font: Theme.type.labelLarge
                    color: Theme.colors.inverseOnSurface
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 10
                    color: undoButton.pressed ? Qt.alpha(Theme.colors.inverseOnSurface, 0.16)
                         : undoButton.hovered ? Qt.alpha(Theme.colors.inverseOnSurface, 0.08) : "transparent"
                    border.width: undoButton.visualFocus ? 2 : 0
                    border.color: Theme.colors.inverseOnSurface
                }
            }
        }
    }

    SnackbarHost {
        id: notices
        objectName: "notices"
        anchors.bottomMargin: undoNotice.visible ? undoNotice.height + 8 : 0
    }
}
