import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui
import Orvi.Screens

// Level and kind, then "Bắt đầu".
Flickable {
    id: setup
    required property DrillScreenState drill
    contentHeight: column.implicitHeight + 48
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        width: Math.min(760, setup.width - 32)
        x: (setup.width - width) / 2
        y: 24
        spacing: 0

        AppCard {
            Layout.fillWidth: true
            inset: 24
            ColumnLayout {
                width: parent.width
                spacing: 0

                Text {
                    textFormat: Text.PlainText
                    objectName: "setupTitle"
                    Layout.fillWidth: true
                    text: "Chọn trình độ & dạng bài"
                    font: Theme.type.titleLarge
                    color: Theme.colors.onSurface
                    wrapMode: Text.WordWrap
                    Accessible.role: Accessible.Heading
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.topMargin: 20
                    text: "Trình độ"
                    font: Theme.type.labelLarge
                    color: Theme.colors.onSurfaceVariant
                }
                Flow {
                    objectName: "levelChips"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    spacing: 8
                    Repeater {
                        model: setup.drill.levels
                        delegate: Chip {
                            required property var modelData
                            objectName: "level_" + (modelData.value || "any")
                            text: modelData.label
                            // Shown from the state alone: tapping the chosen chip keeps it chosen.
                            checkable: false
                            checked: setup.drill.level === modelData.value
                            Accessible.checkable: true
                            onClicked: setup.drill.level = modelData.value
                        }
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.topMargin: 20
                    text: "Dạng bài"
                    font: Theme.type.labelLarge
                    color: Theme.colors.onSurfaceVariant
                }
                Flow {
                    objectName: "skillChips"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    spacing: 8
                    Repeater {
                        model: setup.drill.skills
                        delegate: Chip {
                            required property var modelData
                            objectName: "skill_" + (modelData.value || "any")
                            text: modelData.label
                            checkable: false
                            checked: setup.drill.skill === modelData.value
                            Accessible.checkable: true
                            onClicked: setup.drill.skill = modelData.value
                        }
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "setupError"
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    visible: setup.drill.error.length > 0
                    text: setup.drill.error
                    font: Theme.type.bodyMedium
                    color: Theme.colors.error
                    wrapMode: Text.WordWrap
                }
                FilledButton {
                    objectName: "startButton"
                    Layout.fillWidth: true
                    Layout.topMargin: 24
                    text: "Bắt đầu"
                    busy: setup.drill.loading
                    enabled: !setup.drill.loading
                    onClicked: setup.drill.start()
                }
            }
        }
    }
}
