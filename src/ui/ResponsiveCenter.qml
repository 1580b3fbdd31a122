import QtQuick
import Orvi.Ui

// Centres its one child and keeps it at most 760 wide.
Item {
    id: root
    default property Item content
    readonly property real maxWidth: 760
    implicitHeight: content ? content.implicitHeight : 0

    onContentChanged: if (content) content.parent = root

    Binding {
        target: root.content
        property: "width"
        value: Math.min(root.width, root.maxWidth)
    }
    Binding {
        target: root.content
        property: "x"
        value: Math.max(0, (root.width - root.maxWidth) / 2)
    }
    Binding {
        target: root.content
        property: "height"
        value: root.height
    }
}
