import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Shapes
import Orvi.Ui
import Orvi.Screens

// The speaking tab: a word of the wordbook, its sample, the microphone and the score.
Rectangle {
    id: screen
    readonly property alias speak: speak
    // Space rests while another tab or a page shows, and while a text field edits.
    readonly property bool keysActive: screen.visible && !speak.editsText(Window.activeFocusItem)

    objectName: "speakScreen"
    color: Theme.windowBackground

    SpeakScreenState { id: speak }

    // A focused button presses itself with Space; elsewhere Space starts listening.
    Shortcut {
        sequence: "Space"
        enabled: screen.keysActive && speak.hasWord && !speak.listening && !speak.takesSpace(Window.activeFocusItem)
        onActivated: speak.listen()
    }

    LoadingView {
        objectName: "speakLoading"
        anchors.fill: parent
        visible: speak.loading
    }

    ErrorView {
        objectName: "speakError"
        anchors.fill: parent
        visible: !speak.loading && speak.error.length > 0
        message: speak.error
        onRetry: speak.load()
    }

    ColumnLayout {
        objectName: "speakReady"
        anchors.fill: parent
        spacing: 0
        visible: !speak.loading && speak.error.length === 0

        GradientHeader {
            objectName: "speakHeader"
            Layout.fillWidth: true
            title: "Luyện nói"
            subtitle: "Đọc to để AI chấm phát âm"
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            EmptyState {
                objectName: "speakEmpty"
                anchors.fill: parent
                visible: !speak.hasWord
                iconName: "mic"
                title: "Chưa có từ để luyện"
                message: "Hãy thêm từ trước nhé."
            }

            Flickable {
                id: scroller
                objectName: "speakScroller"
                anchors.fill: parent
                visible: speak.hasWord
                clip: true
                contentWidth: width
                contentHeight: Math.max(height, card.height + 48)
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                AppCard {
                    id: card
                    objectName: "speakCard"
                    width: Math.min(460, scroller.width - 32)
                    x: (scroller.width - width) / 2
                    y: Math.max(24, (scroller.contentHeight - height) / 2)
                    inset: 24

                    ColumnLayout {
                        width: card.width - 2 * card.inset
                        spacing: 0

                        GradientText {
                            objectName: "speakTerm"
                            Layout.fillWidth: true
                            Layout.preferredHeight: implicitHeight
                            text: speak.term
                            font: Theme.type.displaySmall
                            horizontalAlignment: Text.AlignHCenter
                        }
                        Text {
                            objectName: "speakIpa"
                            Layout.fillWidth: true
                            Layout.topMargin: 4
                            visible: speak.ipa.length > 0
                            textFormat: Text.PlainText
                            text: speak.ipa
                            font: Theme.type.bodyLarge
                            color: Theme.colors.onSurfaceVariant
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                        }
                        AppButton {
                            objectName: "speakSample"
                            Layout.alignment: Qt.AlignHCenter
                            Layout.topMargin: 8
                            kind: "text"
                            iconName: "volume_up"
                            text: "Nghe mẫu"
                            onClicked: speak.speak(speak.term)
                        }

                        AbstractButton {
                            id: mic
                            objectName: "speakMic"
                            Layout.alignment: Qt.AlignHCenter
                            Layout.topMargin: 12
                            implicitWidth: 110
                            implicitHeight: 110
                            hoverEnabled: true
                            Accessible.role: Accessible.Button
                            Accessible.name: speak.micLabel
                            onClicked: speak.tapMicrophone()

                            // The halo: grows from the button's edge while it fades.
                            Rectangle {
                                objectName: "speakHalo"
                                anchors.centerIn: parent
                                visible: speak.pulsing
                                width: 76 + 32 * speak.pulse
                                height: width
                                radius: width / 2
                                color: Qt.alpha(Theme.colors.primary, 0.18 * (1 - speak.pulse))
                            }
                            BoxShadow {
                                objectName: "speakGlow"
                                readonly property var glow: Theme.glow(speak.listening ? 0.5 : 0.25)
                                anchors.centerIn: parent
                                width: 76 + 2 * extent
                                height: 76 + 2 * extent
                                radius: 38
                                color: glow.color
                                offsetY: glow.dy
                                blur: glow.blur
                            }
                            Shape {
                                anchors.centerIn: parent
                                width: 76
                                height: 76
                                ShapePath {
                                    strokeWidth: mic.visualFocus ? 2 : -1
                                    strokeColor: Theme.colors.onSurface
                                    fillGradient: LinearGradient {
                                        x1: 0; y1: 0; x2: 76; y2: 76
                                        GradientStop { position: 0; color: "#14B8A6" }
                                        GradientStop { position: 1; color: "#0D9488" }
                                    }
                                    PathAngleArc { centerX: 38; centerY: 38; radiusX: 38; radiusY: 38; startAngle: 0; sweepAngle: 360 }
                                }
                            }
                            Icon {
                                objectName: "speakMicIcon"
                                anchors.centerIn: parent
                                name: speak.listening ? "mic" : "mic_none"
                                size: 34; width: 34; height: 34
                                color: "white"
                            }
                            HoverHandler { cursorShape: Qt.PointingHandCursor }
                        }

                        Text {
                            objectName: "speakHint"
                            Layout.fillWidth: true
                            Layout.topMargin: 4
                            textFormat: Text.PlainText
                            text: speak.micHint
                            font: Theme.type.bodySmall
                            color: Theme.colors.onSurfaceVariant
                            horizontalAlignment: Text.AlignHCenter
                        }
                        Text {
                            objectName: "speakStatus"
                            Layout.fillWidth: true
                            Layout.topMargin: 12
                            visible: speak.status.length > 0
                            textFormat: Text.PlainText
                            text: speak.status
                            font: Theme.type.bodyMedium
                            color: Theme.colors.onSurface
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                        }
                        Text {
                            objectName: "speakScore"
                            Layout.fillWidth: true
                            Layout.topMargin: 16
                            visible: speak.hasResult
                            textFormat: Text.PlainText
                            text: speak.score
                            font: Theme.type.displaySmall
                            color: speak.scoreTone === "high" ? Theme.zq.scoreHigh
                                 : speak.scoreTone === "mid" ? Theme.zq.scoreMid : Theme.zq.scoreLow
                            horizontalAlignment: Text.AlignHCenter
                        }
                        Text {
                            objectName: "speakFeedback"
                            Layout.fillWidth: true
                            Layout.topMargin: 4
                            visible: speak.hasResult
                            textFormat: Text.PlainText
                            text: speak.feedback
                            font: Theme.type.bodyMedium
                            color: Theme.colors.onSurfaceVariant
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                        }
                        AppButton {
                            objectName: "speakNext"
                            Layout.alignment: Qt.AlignHCenter
                            Layout.topMargin: 12
                            kind: "text"
                            text: "Từ khác →"
                            onClicked: speak.next()
                        }
                    }
                }
            }
        }
    }
}
