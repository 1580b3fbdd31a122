import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import QtQml.Models
import Orvi.Ui
import Orvi.App

// The nine tabs with a bottom bar (compact) or a rail (wider), the add button and the shortcuts.
FocusScope {
    id: main
    required property RootShellState shell
    property int windowClass: Responsive.Large
    readonly property bool compact: windowClass === Responsive.Compact

    objectName: "mainWindow"
    focus: true
    Component.onCompleted: forceActiveFocus()

    Shortcut {
        sequence: "Ctrl+N"
        onActivated: main.shell.openAdd()
    }
    Instantiator {
        model: 9
        delegate: Shortcut {
            required property int index
            sequence: "Ctrl+" + (index + 1)
            onActivated: main.shell.select(index)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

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
                        required property int index
                        required property string screenUrl
                        required property bool built
                        objectName: "tab_" + index
                        anchors.fill: parent
                        source: built ? screenUrl : ""
                        visible: index === main.shell.index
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
