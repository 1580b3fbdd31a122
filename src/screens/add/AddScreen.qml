import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui
import Orvi.Screens

// The add-word sheet's content: type a word to translate and save it, or read a picture.
Flickable {
    id: screen
    objectName: "addScreen"
    readonly property AddScreenState screenState: addState
    readonly property alias field: wordField

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 16
    contentWidth: width
    contentHeight: column.implicitHeight + 16
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    AddScreenState {
        id: addState
        // The button keeps the focus after a click; the next word typed belongs in the field.
        onSaveEnded: wordField.forceActiveFocus()
    }

    ColumnLayout {
        id: column
        x: 24
        y: 4
        width: screen.width - 48
        spacing: 16

        Text {
            Layout.fillWidth: true
            text: "Dịch nhanh một từ rồi lưu vào sổ"
            textFormat: Text.PlainText
            font: Theme.type.bodyMedium
            color: Theme.colors.onSurfaceVariant
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        FilledTextField {
            id: wordField
            objectName: "wordField"
            Layout.fillWidth: true
            leadingIcon: "translate"
            label: "ví dụ: resilient"
            text: addState.text
            onTextEdited: addState.text = text
            onAccepted: addState.translateAndSave()
            Accessible.name: "Từ cần thêm"
            Component.onCompleted: forceActiveFocus()
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            FilledButton {
                objectName: "saveButton"
                Layout.fillWidth: true
                text: "Dịch & Lưu"
                enabled: !addState.busy
                onClicked: addState.translateAndSave()
            }
            AppButton {
                objectName: "ocrButton"
                kind: "outlined"
                iconName: "photo_camera"
                text: "OCR ảnh"
                enabled: !addState.busy
                onClicked: addState.ocr()
            }
        }

        LinearProgress {
            objectName: "busyBar"
            Layout.fillWidth: true
            visible: addState.busy
            indeterminate: true
        }

        Text {
            objectName: "message"
            Layout.fillWidth: true
            visible: addState.message.length > 0
            text: addState.message
            textFormat: Text.PlainText
            font: Theme.type.bodyMedium
            color: Theme.colors.onSurface
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
