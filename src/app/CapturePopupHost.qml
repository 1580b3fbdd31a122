import QtQuick

// Holds the whole navigator; the desktop capture popup floats above it.
Item {
    id: host
    default property alias content: body.data
    Item {
        id: body
        anchors.fill: parent
    }
}
