import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import QtQml.Models
import Orvi.Ui
import Orvi.App

// The nine tabs with a bottom bar (compact) or a rail (wider), the add button, the shortcuts, and
// the pages that screens open over the tabs.
FocusScope {
    id: main
    required property RootShellState shell
    property int windowClass: Responsive.Large
    readonly property bool compact: windowClass === Responsive.Compact
    readonly property bool pageOpen: main.shell.pageCount > 0
    // Where the keyboard focus was before each open page, to go back to when it closes.
    property var focusBeforePages: []

    objectName: "mainWindow"
    focus: true
    Component.onCompleted: forceActiveFocus()

    // A page on top takes the keys for itself.
    Shortcut {
        sequence: "Ctrl+N"
        enabled: !main.pageOpen
        onActivated: main.shell.openAdd()
    }
    Instantiator {
        model: 9
        delegate: Shortcut {
            required property int index
            sequence: "Ctrl+" + (index + 1)
            enabled: !main.pageOpen
            onActivated: main.shell.select(index)
        }
    }
    Shortcut {
        sequences: ["Escape", "Alt+Left"]
        enabled: main.pageOpen
        onActivated: main.shell.back()
    }

    function openPage(source, title, properties) {
        const list = main.focusBeforePages.slice()
        list.push(main.Window.activeFocusItem)
        main.focusBeforePages = list
        main.shell.openPage(source, title, properties)
    }
    Connections {
        target: main.shell
        function onChanged() {
            // Pages closed (by back, or all at once): focus returns to where it was.
            const count = main.shell.pageCount
            if (main.focusBeforePages.length <= count) return
            const list = main.focusBeforePages.slice(0, count + 1)
            const item = list.pop()
            main.focusBeforePages = list
            if (item && item.visible) item.forceActiveFocus()
            else main.forceActiveFocus()
        }
    }

    ColumnLayout {
        objectName: "tabArea"
        anchors.fill: parent
        spacing: 0
        // Hidden under a page: its screens stay alive, and their keys rest.
        visible: !main.pageOpen

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            NavigationRail {
                objectName: "navRail"
                visible: !main.compact
                Layout.fillHeight: true
                extended: main.windowClass >= Responsive.Expanded
                model: main.shell.tabs
                currentIndex: main.shell.index
                onActivated: index => main.shell.select(index)
            }
            Rectangle {
                visible: !main.compact
                Layout.fillHeight: true
                implicitWidth: 1
                color: Qt.alpha(Theme.colors.outlineVariant, 0.5)
            }
            Item {
                id: stack
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                Repeater {
                    model: main.shell.tabs
                    delegate: SafeLoader {
                        id: tabSlot
                        required property int index
                        required property string screenUrl
                        required property bool built
                        objectName: "tab_" + index
                        anchors.fill: parent
                        source: built ? screenUrl : ""
                        visible: index === main.shell.index
                        // A screen opens a page by raising openPage(source, title, properties).
                        Connections {
                            target: tabSlot.item
                            ignoreUnknownSignals: true
                            function onOpenPage(source, title, properties) { main.openPage(source, title, properties) }
                            function onSignedOut() { main.shell.restart() }
                        }
                    }
                }
            }
        }

        NavigationBar {
            objectName: "navBar"
            visible: main.compact
            Layout.fillWidth: true
            model: main.shell.tabs
            currentIndex: main.shell.index
            onActivated: index => main.shell.select(index)
        }
    }

    Fab {
        objectName: "addButton"
        visible: main.shell.addButtonVisible
        tip: "Thêm từ (Ctrl+N)"
        anchors { right: parent.right; bottom: parent.bottom; rightMargin: 16; bottomMargin: main.compact ? 66 + 16 : 16 }
        onClicked: main.shell.openAdd()
    }

    Repeater {
        model: main.shell.pages
        delegate: FocusScope {
            id: page
            required property int index
            required property url pageUrl
            required property string title
            required property var pageProperties
            required property bool topPage
            objectName: "page_" + index
            width: main.width
            height: main.height
            visible: topPage
            focus: topPage
            onTopPageChanged: if (topPage) forceActiveFocus()
            Component.onCompleted: {
                forceActiveFocus()
                enter.start()
            }

            ParallelAnimation {
                id: enter
                NumberAnimation { target: page; property: "opacity"; from: 0; to: 1; duration: Theme.reduced(200); easing.type: Easing.OutCubic }
                NumberAnimation { target: page; property: "x"; from: 32; to: 0; duration: Theme.reduced(200); easing.type: Easing.OutCubic }
            }

            Rectangle {
                anchors.fill: parent
                color: Theme.windowBackground
            }
            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 64
                    color: Theme.colors.surface
                    RowLayout {
                        anchors { fill: parent; leftMargin: 8; rightMargin: 16 }
                        spacing: 8
                        IconButton {
                            objectName: "pageBack"
                            iconName: "arrow_back"
                            tip: "Quay lại"
                            focus: true
                            onClicked: main.shell.back()
                        }
                        Text {
                            objectName: "pageTitle"
                            Layout.fillWidth: true
                            // A page that names itself once loaded (a course, a lesson) says so in pageTitle.
                            text: body.item && typeof body.item.pageTitle === "string" ? body.item.pageTitle : page.title
                            textFormat: Text.PlainText
                            font: Theme.type.titleLarge
                            color: Theme.colors.onSurface
                            elide: Text.ElideRight
                            Accessible.role: Accessible.Heading
                        }
                    }
                    Rectangle {
                        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                        height: 1
                        color: Qt.alpha(Theme.colors.outlineVariant, 0.5)
                    }
                }
                SafeLoader {
                    id: body
                    objectName: "pageBody"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    source: page.pageUrl
                    properties: page.pageProperties
                    // A page closes itself (its own done button) by raising closeRequested().
                    Connections {
                        target: body.item
                        ignoreUnknownSignals: true
                        function onCloseRequested() { if (page.topPage) main.shell.back() }
                    }
                }
            }
        }
    }

    BottomSheet {
        id: addSheet
        objectName: "addSheet"
        parent: T.Overlay.overlay
        SafeLoader {
            objectName: "addSheetContent"
            width: parent.width
            source: "AddSheet.qml"
        }
    }
    Connections {
        target: main.shell
        function onAddRequested() { addSheet.open() }
    }
}
