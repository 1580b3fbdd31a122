import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui
import Orvi.Screens

// The list pane: the search field, then the words (pull down to reload) or the empty state.
Item {
    id: pane
    required property WordbookScreenState wordbook
    // Wide windows highlight the word the detail shows.
    property bool showSelection: false
    readonly property alias searchField: search
    readonly property alias list: list

    function focusSearch() {
        search.forceActiveFocus()
        search.selectAll()
    }
    // The row whose card has the keyboard focus, or -1.
    function focusedRow() {
        return list.activeFocus ? list.currentIndex : -1
    }
    function focusRow(row, onButton) {
        if (row < 0 || row >= list.count) return
        list.currentIndex = row
        list.positionViewAtIndex(row, ListView.Contain)
        const item = list.itemAtIndex(row)
        if (item) (onButton ? item.speakButton : item.card).forceActiveFocus(Qt.TabFocusReason)
    }
    // Tab goes through the rows in the words' order. The list's own children are in no such
    // order: rows are reused as it scrolls, and rows built ahead lie out of sight.
    function tabFromRow(event, row, onButton) {
        const forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
        const item = list.itemAtIndex(row)
        if (forward && !onButton) item.speakButton.forceActiveFocus(Qt.TabFocusReason)
        else if (!forward && onButton) item.card.forceActiveFocus(Qt.BacktabFocusReason)
        else if (forward && row + 1 < list.count) pane.focusRow(row + 1, false)
        else if (!forward && row > 0) pane.focusRow(row - 1, true)
        else if (forward) listEnd.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
        else search.forceActiveFocus(Qt.BacktabFocusReason)
    }
    function clearSearch() {
        search.clear()
        pane.wordbook.query = ""
        list.positionViewAtBeginning()
    }
    function moveFocus(step) {
        const at = pane.focusedRow()
        pane.focusRow(at < 0 ? Math.max(0, Math.min(list.currentIndex, list.count - 1))
                             : Math.max(0, Math.min(at + step, list.count - 1)))
    }
    function deleteFocused() {
        const at = pane.focusedRow()
        if (at < 0) return
        pane.wordbook.deleteAt(at)
        // The next word takes the focus, so Delete can go on.
        Qt.callLater(pane.focusRow, Math.min(at, list.count - 1))
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        FilledTextField {
            id: search
            objectName: "searchField"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 16
            Layout.bottomMargin: 8
            label: "Tìm từ…"
            leadingIcon: "search"
            text: pane.wordbook.query
            Keys.onTabPressed: event => {
                if (list.count === 0 || (event.modifiers & Qt.ShiftModifier)) { event.accepted = false; return }
                pane.focusRow(Math.max(0, Math.min(list.currentIndex, list.count - 1)), false)
            }
            onTextEdited: {
                pane.wordbook.query = text
                // A new search starts at its first word; a reload keeps the place instead.
                list.positionViewAtBeginning()
            }
            rightPadding: clearSearch.visible ? 16 + 40 : 16
            Keys.onEscapePressed: event => {
                // A first Esc empties the search; with nothing typed it goes on to the shell.
                if (text.length === 0) { event.accepted = false; return }
                pane.clearSearch()
            }

            IconButton {
                id: clearSearch
                objectName: "clearSearch"
                anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
                visible: search.text.length > 0
                iconName: "close"
                tip: "Xoá tìm kiếm"
                focusPolicy: Qt.TabFocus
                onClicked: {
                    pane.clearSearch()
                    search.forceActiveFocus()
                }
            }
        }

        Text {
            objectName: "searchNote"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 4
            visible: text.length > 0
            text: pane.wordbook.searchNote
            textFormat: Text.PlainText
            font: Theme.type.bodySmall
            color: Theme.colors.onSurfaceVariant
            wrapMode: Text.Wrap
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            EmptyState {
                objectName: "emptyWordbook"
                anchors.fill: parent
                visible: list.count === 0 && !pane.wordbook.pageFailed
                iconName: "book"
                title: "Chưa có từ nào"
                message: "Thêm từ bằng nút + hoặc khi đọc web."
            }

            ResponsiveCenter {
                anchors.fill: parent
                visible: list.count > 0 || pane.wordbook.pageFailed

                RefreshableList {
                    id: list
                    objectName: "wordList"
                    model: pane.wordbook.words
                    refreshing: pane.wordbook.refreshing
                    onRefresh: pane.wordbook.refresh()
                    flickableDirection: Flickable.VerticalFlick // scrollable, and pullable, even when short
                    keyNavigationEnabled: false // the screen's keys move the focus
                    // Rows scrolled or filtered away are kept and given the next word: a new card,
                    // its shadow and its icon cost far more on the software renderer than new texts.
                    reuseItems: true
                    currentIndex: -1
                    spacing: 8
                    leftMargin: 16
                    rightMargin: 16
                    topMargin: 8
                    bottomMargin: 96 // clear of the add button
                    Accessible.role: Accessible.List
                    Accessible.name: "Sổ từ"

                    // A page that did not come: the words above stay, and this row asks again.
                    footer: Item {
                        width: list.width - list.leftMargin - list.rightMargin
                        height: pane.wordbook.pageFailed ? retryRow.implicitHeight + 16 : 0
                        RowLayout {
                            id: retryRow
                            objectName: "pageRetryRow"
                            visible: pane.wordbook.pageFailed
                            anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 8 }
                            spacing: 8
                            Text {
                                objectName: "pageRetryText"
                                Layout.fillWidth: true
                                text: "Không tải được thêm từ."
                                textFormat: Text.PlainText
                                font: Theme.type.bodyMedium
                                color: Theme.colors.error
                                wrapMode: Text.Wrap
                            }
                            AppButton {
                                objectName: "pageRetryButton"
                                kind: "text"
                                iconName: "refresh"
                                text: "Thử lại"
                                onClicked: pane.wordbook.retryPage()
                            }
                        }
                    }

                    delegate: VocabRow {
                        id: row
                        required property int index
                        required property string wordId
                        required property string term
                        required property string headline
                        required property string meaning
                        readonly property alias card: card
                        readonly property alias speakButton: speak
                        objectName: "row_" + wordId
                        width: list.width - list.leftMargin - list.rightMargin
                        Accessible.name: term
                        onDismissed: pane.wordbook.deleteAt(index)
                        ListView.onReused: row.reset()

                        AppCard {
                            id: card
                            objectName: "card_" + row.wordId
                            width: row.width
                            horizontalInset: 16
                            verticalInset: 12
                            selected: pane.showSelection && row.wordId === pane.wordbook.selectedId
                            accessibleName: row.term
                            onTap: () => pane.wordbook.openAt(row.index)
                            onActiveFocusChanged: if (activeFocus) list.currentIndex = row.index
                            Keys.onTabPressed: event => pane.tabFromRow(event, row.index, false)
                            Keys.onBacktabPressed: event => pane.tabFromRow(event, row.index, false)

                            RowLayout {
                                width: parent.width
                                spacing: 8
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Text {
                                        objectName: "headline"
                                        Layout.fillWidth: true
                                        text: row.headline
                                        textFormat: Text.PlainText
                                        font: Theme.type.titleMedium
                                        color: Theme.colors.primary
                                        elide: Text.ElideRight
                                    }
                                    Text {
                                        objectName: "meaning"
                                        Layout.fillWidth: true
                                        text: row.meaning
                                        textFormat: Text.PlainText
                                        font: Theme.type.bodyMedium
                                        color: Theme.colors.onSurfaceVariant
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 2
                                        elide: Text.ElideRight
                                    }
                                }
                                IconButton {
                                    id: speak
                                    objectName: "speakButton"
                                    tonal: true
                                    iconName: "volume_up"
                                    tip: "Phát âm"
                                    onClicked: pane.wordbook.speak(row.term)
                                    Keys.onTabPressed: event => pane.tabFromRow(event, row.index, true)
                                    Keys.onBacktabPressed: event => pane.tabFromRow(event, row.index, true)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // Where Tab leaves the list forward, and where Shift+Tab from the next control comes in: the
    // last row's button. Moved on afterwards: the focus must not change again while it changes.
    Control {
        id: listEnd
        focusPolicy: Qt.TabFocus
        Accessible.ignored: true
        function moveOn(backward) {
            if (!activeFocus) return
            if (backward && list.count > 0)
                pane.focusRow(list.count - 1, true)
            else
                listEnd.nextItemInFocusChain(!backward).forceActiveFocus(backward ? Qt.BacktabFocusReason
                                                                                  : Qt.TabFocusReason)
        }
        onActiveFocusChanged: if (activeFocus) Qt.callLater(moveOn, focusReason === Qt.BacktabFocusReason)
    }
}
