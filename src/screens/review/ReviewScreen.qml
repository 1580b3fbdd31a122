import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui
import Orvi.Screens

// The review tab: the loading view, the error view, or the header with today's ring over the card
// on show (or the empty view); confetti over it all when the last due card is done.
Rectangle {
    id: screen
    readonly property alias review: review
    readonly property Item focusItem: Window.activeFocusItem
    // The review's keys rest while another tab or a page shows, while a text field edits, and
    // while no card is on screen.
    readonly property bool keysActive: screen.visible && !review.loading && review.error.length === 0
                                       && review.hasCard && !review.editsText(focusItem)
    // The card on show has its front up (it is false only while a graded card turns away).
    property bool cardFrontShown: true

    objectName: "reviewScreen"
    color: Theme.windowBackground

    ReviewScreenState {
        id: review
        onNotice: (text, ms) => notices.show(text, ms)
    }

    // Space or Enter turns the card over; a focused control keeps them for itself.
    Shortcut {
        sequences: ["Space", "Return", "Enter"]
        enabled: screen.keysActive && !review.revealed && screen.cardFrontShown
                 && !review.takesSpace(screen.focusItem)
        onActivated: review.reveal()
    }
    // 1 to 4 grade the turned card: forgot, hard, ok, easy.
    Instantiator {
        model: 4
        delegate: Shortcut {
            required property int index
            sequence: String(index + 1)
            enabled: screen.keysActive && review.revealed
            onActivated: review.gradeAt(index)
        }
    }

    Loader {
        objectName: "loadingSlot"
        anchors.fill: parent
        active: review.loading
        sourceComponent: LoadingView {}
    }
    Loader {
        objectName: "errorSlot"
        anchors.fill: parent
        active: !review.loading && review.error.length > 0
        sourceComponent: ErrorView {
            objectName: "errorView"
            message: review.error
            onRetry: review.load()
        }
    }

    // Built afresh by every load, so the ring fills from empty each time, as it does when first shown.
    Loader {
        objectName: "contentSlot"
        anchors.fill: parent
        active: !review.loading && review.error.length === 0
        sourceComponent: ColumnLayout {
            spacing: 0

            GradientHeader {
                objectName: "reviewHeader"
                Layout.fillWidth: true
                title: "Ôn tập"
                subtitle: review.subtitle
            }
            StreakRing {
                objectName: "streakRing"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 16
                Layout.preferredWidth: 132
                Layout.preferredHeight: 132
                visible: review.hasStats
                done: review.ringDone
                goal: review.ringGoal
                streak: review.streak
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                EmptyState {
                    objectName: "reviewEmpty"
                    anchors.fill: parent
                    visible: !review.hasCard
                    iconName: "celebration"
                    title: "Hết thẻ cần ôn!"
                    message: "Tuyệt vời. Quay lại sau hoặc thêm từ mới nhé."
                    action: Component {
                        FilledButton {
                            objectName: "reloadButton"
                            text: "Tải lại"
                            iconName: "refresh"
                            leftPadding: 24; rightPadding: 24
                            onClicked: review.load()
                            Keys.onReturnPressed: review.load()
                            Keys.onEnterPressed: review.load()
                        }
                    }
                }
                Loader {
                    objectName: "cardSlot"
                    anchors.fill: parent
                    active: review.hasCard
                    sourceComponent: ReviewCard {
                        id: card
                        review: screen.review
                        Binding { target: screen; property: "cardFrontShown"; value: card.frontShown }
                    }
                }
            }
        }
    }

    // Above the header and body, and kept through the loading view, so the reload after the last
    // card does not reset it.
    ConfettiBurst {
        objectName: "confetti"
        anchors.fill: parent
        fire: review.celebrate
    }

    SnackbarHost {
        id: notices
        objectName: "notices"
    }
}
