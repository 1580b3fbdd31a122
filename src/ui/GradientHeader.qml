import QtQuick
import Orvi.Ui

// The brand banner at the top of a tab screen.
Item {
    id: header
    property string title
    property string subtitle
    property real topInset: 0 // the window's top safe area
    implicitHeight: column.implicitHeight + 24 + topInset + 24
    Accessible.role: Accessible.Heading
    Accessible.name: title

    BrandGradient {
        anchors.fill: parent
        threeStops: false
        bottomRadius: 24
    }
    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 20; rightMargin: 20; topMargin: 24 + header.topInset }
        spacing: 4
        Text { objectName: "headerTitle"; width: parent.width; text: header.title; font: Theme.type.headlineMedium; color: Theme.zq.onHero; wrapMode: Text.WordWrap }
        ReadingText { objectName: "headerSubtitle"; width: parent.width; text: header.subtitle; visible: text.length > 0; color: Theme.zq.onHeroMuted }
    }
}
