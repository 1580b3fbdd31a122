import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Orvi.Ui
import Orvi.App

// What the main window puts where the capture popup must go over it: the add sheet in the
// window's overlay, a modal dialog there too, and window shortcuts (Ctrl+N, Ctrl+2).
FocusScope {
    id: page
    property int adds: 0
    property int tabChoices: 0
    objectName: "testPage"
    focus: true

    function openSheet() { sheet.open() }
    function openDialog() { dialog.open() }

    Shortcut {
        sequence: "Ctrl+N"
        onActivated: page.adds++
    }
    Shortcut {
        sequence: "Ctrl+2"
        onActivated: page.tabChoices++
    }

    BottomSheet {
        id: sheet
        objectName: "addSheet"
        parent: T.Overlay.overlay
        SafeLoader {
            objectName: "addSheetContent"
            width: parent.width
            source: "qrc:/qt/qml/Orvi/App/AddSheet.qml"
        }
    }

    Dialog {
        id: dialog
        objectName: "testDialog"
        parent: T.Overlay.overlay
        modal: true
        anchors.centerIn: parent
        width: 320
        title: "Xoá từ?"
        standardButtons: Dialog.Ok | Dialog.Cancel
        contentItem: TextField {
            objectName: "dialogField"
            focus: true
            text: "giữ nguyên"
        }
    }
}
