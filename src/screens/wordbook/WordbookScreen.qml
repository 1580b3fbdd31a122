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

    SnackbarHost {
        id: notices
        objectName: "notices"
    }
}
