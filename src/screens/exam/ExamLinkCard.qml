import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui
import Orvi.Screens

// A card that opens one of the web site's practice pages in a browser.
AbstractButton {
    id: card
    property string emoji
    property string title
    property string subtitle
    property bool highlighted: false
    readonly property color ink: highlighted ? Theme.colors.onPrimary : Theme.colors.onSurface
    // The brand gradient, each end moved just far enough for the ink (the subtitle's 85 % too) to
    // read at WCAG AA: the primary container is a pale tone that white text vanishes on.
    readonly property color gradientStart: ExamColors.readableUnder(Theme.colors.primary, ink, 4.6, 0.85)
    readonly property color gradientEnd: ExamColors.readableUnder(Theme.colors.primaryContainer, ink, 4.6, 0.85)

    implicitHeight: row.implicitHeight + 28
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Link
    Accessible.name: title
    Accessible.description: subtitle

    background: Rectangle {
        radius: 18
        color: Theme.colors.surfaceContainerHighest
        opacity: card.pressed ? 0.85 : card.hovered ? 0.93 : 1
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: card.highlighted
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { objectName: "gradientStart"; position: 0; color: card.gradientStart }
                GradientStop { objectName: "gradientEnd"; position: 1; color: card.gradientEnd }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: "transparent"
            visible: card.visualFocus
            border.width: 2
            border.color: Theme.colors.onSurface
        }
    }
    contentItem: Item {
        Row {
            id: row
            anchors { left: parent.left; right: parent.right; leftMargin: 16; rightMargin: 16; verticalCenter: parent.verticalCenter }
            spacing: 14
            Text {
                width: 36
                horizontalAlignment: Text.AlignHCenter
                text: card.emoji
                textFormat: Text.PlainText
                font.pixelSize: 28
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true
            }
            Column {
                width: row.width - 36 - 24 - 2 * row.spacing
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "linkTitle"
                    width: parent.width
                    text: card.title
                    textFormat: Text.PlainText
                    font.family: Theme.type.titleMedium.family
                    font.pixelSize: Theme.type.titleMedium.pixelSize
                    font.weight: Font.Bold
                    color: card.ink
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    text: card.subtitle
                    textFormat: Text.PlainText
                    font: Theme.type.bodySmall
                    color: card.ink
                    opacity: 0.85
                    wrapMode: Text.WordWrap
                }
            }
            Icon {
                name: "open_in_new"
                size: 24; width: 24; height: 24
                color: card.ink
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
