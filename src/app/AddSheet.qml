import QtQuick
import QtQuick.Layouts
import Orvi.Ui
import Orvi.Screens

// The add-word sheet: a heading and the add screen under it. The screen is made each time the
// sheet shows and dropped when it hides, so a reopened sheet starts empty.
Item {
    id: sheet
    objectName: "addSheetBody"
    // The sheet takes at most 90 % of the window with its top padding; the screen scrolls in what
    // is left.
    readonly property real maxHeight: Window.height > 0 ? Window.height * 0.9 - 28 : Infinity
    readonly property real naturalHeight: heading.implicitHeight + 12 + (screenLoader.item ? screenLoader.item.implicitHeight : 0) + 16
    readonly property Item screen: screenLoader.item

    implicitWidth: 360
    implicitHeight: Math.min(naturalHeight, maxHeight)

    RowLayout {
        id: heading
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 24; rightMargin: 24 }
        spacing: 12
        Icon {
            name: "add_circle"
            size: 28; width: 28; height: 28
            color: Theme.zq.brand
            Accessible.ignored: true
        }
        Text {
            Layout.fillWidth: true
            text: "Thêm từ"
            textFormat: Text.PlainText
            font: Theme.type.titleLarge
            color: Theme.colors.onSurface
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }

    Loader {
        id: screenLoader
        objectName: "addScreenLoader"
        anchors { left: parent.left; right: parent.right; top: heading.bottom; topMargin: 12; bottom: parent.bottom; bottomMargin: 16 }
        active: sheet.visible
        sourceComponent: AddScreen {}
    }
}
