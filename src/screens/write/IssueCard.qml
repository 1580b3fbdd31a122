import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui

// One issue of the list: its kind, the wrong and the right wording, why, and the fix. A click,
// Enter or Space selects it (its words turn pale yellow in the editor); "Sửa" applies the fix.
FocusScope {
    id: card
    required property int index
    required property string label
    required property string wrong
    required property string correction
    required property string why
    required property color color
    required property bool selected
    required property string spoken
    required property string fixName
    property bool busy: false
    signal activated()
    signal fixRequested()

    implicitHeight: row.implicitHeight + 28
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: spoken
    Accessible.description: why
    Accessible.focusable: true
    Accessible.onPressAction: activated()

    Keys.onPressed: (event) => {
        if (event.isAutoRepeat) return
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            card.activated()
        }
    }

    Rectangle {
        objectName: "cardBackground"
        anchors.fill: parent
        radius: 16
        color: card.selected ? Qt.tint(Theme.colors.surface, Qt.alpha(Theme.colors.primary, 0.06)) : Theme.colors.surface
        border.width: card.selected ? 1.2 : 0
        border.color: Theme.colors.primary
    }
    Rectangle { // keyboard focus ring
        anchors.fill: parent
        anchors.margins: -3
        radius: 19
        color: "transparent"
        border.width: 2
        border.color: Theme.colors.primary
        visible: card.activeFocus
    }
    TapHandler {
        onTapped: card.activated()
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 16; rightMargin: 12 }
        spacing: 12

        Rectangle {
            objectName: "chip"
            Layout.alignment: Qt.AlignTop
            // One width for the usual labels, so that the wordings of the cards line up.
            implicitWidth: Math.max(76, chipText.implicitWidth + 16)
            implicitHeight: chipText.implicitHeight + 8
            radius: 8
            color: Qt.alpha(card.color, 0.14)
            Text {
                id: chipText
                anchors.centerIn: parent
                text: card.label
                textFormat: Text.PlainText
                font.family: Theme.type.labelMedium.family
                font.pixelSize: Theme.type.labelMedium.pixelSize
                font.weight: Font.Bold
                color: card.color
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Text {
                    objectName: "wrongText"
                    text: card.wrong
                    textFormat: Text.PlainText
                    font.family: Theme.type.bodyLarge.family
                    font.pixelSize: Theme.type.bodyLarge.pixelSize
                    font.strikeout: true
                    color: Theme.colors.error
                    wrapMode: Text.Wrap
                    width: Math.min(implicitWidth, parent.width)
                }
                Icon {
                    name: "arrow_forward"
                    size: 18; width: 18; height: 22
                    color: Theme.colors.onSurfaceVariant
                }
                Text {
                    objectName: "rightText"
                    text: card.correction
                    textFormat: Text.PlainText
                    font.family: Theme.type.bodyLarge.family
                    font.pixelSize: Theme.type.bodyLarge.pixelSize
                    font.weight: Font.Bold
                    color: Theme.zq.success
                    wrapMode: Text.Wrap
                    width: Math.min(implicitWidth, parent.width)
                }
            }
            Text {
                objectName: "whyText"
                Layout.fillWidth: true
                visible: text.length > 0
                text: card.why
                textFormat: Text.PlainText
                font: Theme.type.bodySmall
                color: Theme.colors.onSurfaceVariant
                wrapMode: Text.Wrap
            }
        }
        AppButton {
            objectName: "fixButton"
            Layout.alignment: Qt.AlignVCenter
            kind: "tonal"
            text: "Sửa"
            implicitHeight: 36
            leftPadding: 16
            rightPadding: 16
            enabled: !card.busy
            Accessible.name: card.fixName
            onClicked: card.fixRequested()
        }
    }
}
