import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui
import Orvi.App

// The capture popup: a dimming layer over the whole window and a card at the top with the result.
// While it shows, the keyboard stays inside it and the window's shortcuts do nothing.
FocusScope {
    id: layer
    required property CapturePopupState popup
    // Where the keyboard was before the popup took it; it goes back there on close.
    property Item returnFocus: null

    objectName: "capturePopup"
    visible: popup.open
    focus: visible

    onVisibleChanged: {
        if (visible) {
            returnFocus = Window.activeFocusItem
            firstControl().forceActiveFocus()
        } else if (returnFocus) {
            returnFocus.forceActiveFocus()
            returnFocus = null
        }
    }
    function firstControl() { return popup.canSave ? saveButton : closeButton }
    // The control that has the keyboard, while it can still take it.
    function focusUsable() {
        return (saveButton.activeFocus && saveButton.visible && saveButton.enabled)
            || (translationText.activeFocus && translationText.visible) || closeButton.activeFocus
    }
    Connections {
        target: layer.popup
        // A new result may hide the focused control, and a save disables its button meanwhile.
        function onChanged() {
            if (layer.visible && !layer.popup.saving && !layer.focusUsable()) layer.firstControl().forceActiveFocus()
        }
    }

    // Every shortcut of the window waits while the popup shows (Ctrl+N, Ctrl+1..9 and the rest).
    Keys.onShortcutOverride: (event) => { event.accepted = true }
    Keys.onPressed: (event) => {
        event.accepted = true
        if (event.key === Qt.Key_Escape) {
            layer.popup.close()
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            if (layer.popup.canSave && !layer.popup.saving) layer.popup.saveWord()
        } else if (event.matches(StandardKey.Copy)) {
            translationText.copy()
        }
    }

    Rectangle {
        objectName: "capturePopupScrim"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.4)
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onClicked: layer.popup.close()
            onWheel: (wheel) => { wheel.accepted = true }
        }
    }

    Item {
        id: card
        objectName: "capturePopupCard"
        width: Math.min(460, layer.width - 32)
        height: Math.min(column.implicitHeight + 2 * 20, layer.height - 48)
        x: Math.round((layer.width - width) / 2)
        y: 24
        Accessible.role: Accessible.Dialog
        Accessible.name: layer.popup.title

        BoxShadow {
            anchors.fill: parent
            anchors.margins: -extent
            radius: 18
            color: Theme.dark ? "#66000000" : "#26282859"
            blur: Theme.dark ? 32 : 24
            offsetY: 8
        }
        Rectangle {
            anchors.fill: parent
            radius: 18
            color: Theme.colors.surface
            border.width: 1
            border.color: Theme.zq.hairline
        }
        // Presses on the card stay on the card.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 20
            anchors.topMargin: 12
            anchors.rightMargin: 8
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Icon {
                    objectName: "capturePopupKindIcon"
                    name: layer.popup.isScreen ? "screenshot_monitor" : "content_paste"
                    size: 20; width: 20; height: 20
                    color: Theme.zq.brand
                }
                Text {
                    objectName: "capturePopupTitle"
                    Layout.fillWidth: true
                    text: layer.popup.title
                    font: Theme.type.labelMedium
                    color: Theme.colors.onSurfaceVariant
                    elide: Text.ElideRight
                }
                IconButton {
                    id: closeButton
                    objectName: "capturePopupClose"
                    iconName: "close"
                    tip: "Đóng"
                    onClicked: layer.popup.close()
                    KeyNavigation.tab: layer.popup.hasError ? closeButton : translationText
                    KeyNavigation.backtab: layer.popup.hasError ? closeButton
                                         : layer.popup.canSave ? saveButton : translationText
                }
            }

            Flickable {
                id: scroller
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.rightMargin: 12
                implicitHeight: details.implicitHeight
                contentHeight: details.implicitHeight
                clip: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                interactive: contentHeight > height
                ScrollBar.vertical: ScrollBar { policy: scroller.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

                ColumnLayout {
                    id: details
                    width: scroller.width
                    spacing: 10

                    Text {
                        objectName: "capturePopupError"
                        visible: layer.popup.hasError
                        Layout.fillWidth: true
                        text: layer.popup.error
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.type.bodyMedium
                        color: Theme.colors.error
                    }
                    Text {
                        objectName: "capturePopupSource"
                        visible: !layer.popup.hasError
                        Layout.fillWidth: true
                        text: layer.popup.source
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 4
                        elide: Text.ElideRight
                        font: Theme.type.bodyMedium
                        color: Theme.colors.onSurfaceVariant
                    }
                    Text {
                        objectName: "capturePopupIpa"
                        visible: !layer.popup.hasError && layer.popup.ipa.length > 0
                        Layout.fillWidth: true
                        text: layer.popup.ipa
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.type.bodySmall
                        color: Theme.colors.onSurfaceVariant
                    }
                    TextEdit {
                        id: translationText
                        objectName: "capturePopupTranslation"
                        visible: !layer.popup.hasError
                        Layout.fillWidth: true
                        text: layer.popup.translation
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        readOnly: true
                        selectByMouse: true
                        selectByKeyboard: true
                        persistentSelection: true
                        activeFocusOnTab: true
                        font: Theme.type.titleLarge
                        color: Theme.zq.brand
                        selectionColor: Qt.alpha(Theme.zq.brand, 0.25)
                        selectedTextColor: Theme.zq.brand
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        KeyNavigation.tab: layer.popup.canSave ? saveButton : closeButton
                        KeyNavigation.backtab: closeButton
                        Rectangle {
                            anchors.fill: parent
                            anchors.margins: -3
                            radius: 6
                            color: "transparent"
                            border.width: 2
                            border.color: Theme.colors.primary
                            visible: translationText.activeFocus
                        }
                    }
                    RowLayout {
                        visible: layer.popup.canSave
                        Layout.fillWidth: true
                        spacing: 12
                        FilledButton {
                            id: saveButton
                            objectName: "capturePopupSave"
                            text: "Lưu để học"
                            iconName: "bookmark_add"
                            enabled: !layer.popup.saving
                            onClicked: layer.popup.saveWord()
                            KeyNavigation.tab: closeButton
                            KeyNavigation.backtab: translationText
                        }
                        Text {
                            objectName: "capturePopupStatus"
                            visible: layer.popup.status.length > 0
                            Layout.fillWidth: true
                            text: layer.popup.status
                            wrapMode: Text.Wrap
                            font: Theme.type.bodySmall
                            color: Theme.colors.onSurfaceVariant
                        }
                    }
                }
            }
        }
    }
}
