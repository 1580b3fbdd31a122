import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui
import Orvi.Screens

// One saved word in full: the word, its phonetics and meaning, its dictionary senses, the sentence
// it was met in and its saved examples. The detail pane of wide windows and a page of its own on
// narrow ones.
Item {
    id: detail
    property var vocab: ({})
    // The screen whose speech engine says the word.
    property WordbookScreenState speaker: null
    readonly property alias details: details

    objectName: "vocabDetail"

    VocabDetailState {
        id: details
        vocab: detail.vocab
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: scroller.width - 48
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                GradientText {
                    objectName: "detailTerm"
                    Layout.fillWidth: true
                    text: details.term
                    font: Theme.type.displaySmall
                }
                IconButton {
                    objectName: "detailSpeak"
                    tonal: true
                    iconName: "volume_up"
                    tip: "Phát âm"
                    onClicked: if (detail.speaker) detail.speaker.speak(details.term)
                }
            }
            Text {
                objectName: "detailIpa"
                visible: details.ipa.length > 0
                Layout.fillWidth: true
                text: details.ipa
                textFormat: Text.PlainText
                font: Theme.type.bodyLarge
                color: Theme.colors.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "detailMeaning"
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: details.meaning
                textFormat: Text.PlainText
                font: Theme.type.titleMedium
                color: Theme.colors.onSurface
                wrapMode: Text.Wrap
            }

            RowLayout {
                objectName: "sensesLoading"
                visible: details.loading
                Layout.topMargin: 16
                spacing: 8
                Spinner { implicitWidth: 16; implicitHeight: 16; stroke: 2 }
                Text {
                    text: "Đang tải các nghĩa…"
                    font: Theme.type.bodySmall
                    color: Theme.colors.onSurfaceVariant
                }
            }

            SectionHeader {
                objectName: "sensesHeader"
                visible: details.showGroups || details.showSenses
                Layout.topMargin: 16
                title: "Các nghĩa"
            }
            ColumnLayout {
                objectName: "groupCards"
                visible: details.showGroups
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: details.groupLines
                    delegate: Loader {
                        id: line
                        required property var modelData
                        Layout.fillWidth: true
                        sourceComponent: line.modelData.heading !== undefined ? heading : groupCard
                        Component {
                            id: heading
                            Text {
                                objectName: "groupHeading"
                                topPadding: 4
                                text: line.modelData.heading
                                textFormat: Text.PlainText
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.type.titleSmall.pixelSize
                                font.weight: Font.ExtraBold
                                color: Theme.colors.primary
                                Accessible.role: Accessible.Heading
                            }
                        }
                        Component {
                            id: groupCard
                            SenseGroupCard { card: line.modelData }
                        }
                    }
                }
                Text {
                    objectName: "moreSenses"
                    visible: details.moreLine.length > 0
                    text: details.moreLine
                    font: Theme.type.bodySmall
                    color: Theme.colors.onSurfaceVariant
                }
            }
            ColumnLayout {
                objectName: "senseCards"
                visible: details.showSenses
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: details.senseCards
                    delegate: SenseCard {
                        required property var modelData
                        Layout.fillWidth: true
                        card: modelData
                    }
                }
            }

            Rectangle {
                objectName: "quoteBox"
                visible: details.quote.length > 0
                Layout.fillWidth: true
                Layout.topMargin: 16
                implicitHeight: quote.implicitHeight + 24
                radius: 12
                color: Qt.alpha(Theme.colors.primary, 0.06)
                Rectangle {
                    width: 3
                    height: parent.height
                    color: Theme.colors.primary
                }
                Text {
                    id: quote
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 16; rightMargin: 12 }
                    text: details.quote
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.type.bodyLarge.pixelSize
                    font.italic: true
                    color: Theme.colors.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
            }

            SectionHeader {
                objectName: "examplesHeader"
                visible: details.examples.length > 0
                Layout.topMargin: 16
                title: "Ví dụ"
            }
            ColumnLayout {
                visible: details.examples.length > 0
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: details.examples
                    delegate: AppCard {
                        id: example
                        required property var modelData
                        objectName: "exampleCard"
                        Layout.fillWidth: true
                        ColumnLayout {
                            width: parent.width
                            spacing: 4
                            Text {
                                Layout.fillWidth: true
                                text: example.modelData.en
                                textFormat: Text.PlainText
                                font: Theme.type.bodyLarge
                                color: Theme.colors.onSurface
                                wrapMode: Text.Wrap
                            }
                            Text {
                                visible: text.length > 0
                                Layout.fillWidth: true
                                text: example.modelData.vi
                                textFormat: Text.PlainText
                                font: Theme.type.bodyMedium
                                color: Theme.colors.onSurfaceVariant
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }
        }
    }
}
