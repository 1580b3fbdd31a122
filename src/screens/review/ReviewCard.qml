import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui
import Orvi.Screens

// The card on show, centred and at most 460 wide, scrolling when taller than its room. A tap turns
// it over; a quick sideways swipe turns it, or once turned grades it: "Khó" to the left, "Ổn" to
// the right.
Flickable {
    id: scroller
    required property ReviewScreenState review
    readonly property alias flip: flip
    // What the back shows: the graded word stays on it while the card turns back, so the next
    // word's answer never shows before the learner has tried to recall it.
    property string backTerm
    property string backMeaning
    property string backQuote

    // The card can be turned once its front shows: while the graded card still turns away, a
    // tap, a swipe or Space would turn the next one to an answer the learner has not tried.
    readonly property bool frontShown: !flip.showsBack

    function settleBack() {
        if (flip.showsBack) return
        backTerm = review.term
        backMeaning = review.meaningVi
        backQuote = review.quotedSentence
    }
    function within(item, ancestor) {
        for (let i = item; i; i = i.parent)
            if (i === ancestor) return true
        return false
    }
    // A grade button clicked or tabbed to keeps the focus; once its card has gone the focus comes
    // back to the card, so Space turns the next card rather than pressing a button of the last.
    function settleFocus() {
        if (!review.revealed && within(Window.activeFocusItem, flip.back)) scroller.forceActiveFocus()
    }

    objectName: "reviewCard"
    clip: true
    contentWidth: width
    contentHeight: gestures.height + 32
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds
    interactive: contentHeight > height

    Component.onCompleted: settleBack()
    Connections {
        target: scroller.review
        function onChanged() {
            scroller.settleBack()
            scroller.settleFocus()
        }
    }

    Item {
        id: gestures
        objectName: "cardGestures"
        x: (scroller.width - width) / 2
        y: Math.max(16, (scroller.height - height) / 2)
        width: Math.max(0, Math.min(460, scroller.width - 32))
        height: flip.height

        TapHandler {
            objectName: "cardTap"
            onTapped: if (!scroller.review.revealed && scroller.frontShown) scroller.review.reveal()
        }
        DragHandler {
            id: drag
            objectName: "cardSwipe"
            target: null
            yAxis.enabled: false
            onActiveChanged: {
                if (active) {
                    scroller.review.dragBegan(drag.centroid.scenePosition.x)
                    return
                }
                if (!scroller.review.revealed && !scroller.frontShown) return
                scroller.review.dragEnded()
            }
            onTranslationChanged: if (active) scroller.review.dragMoved(drag.centroid.scenePosition.x)
        }

        FlipCard {
            id: flip
            objectName: "flipCard"
            width: parent.width
            height: implicitHeight
            flipped: scroller.review.revealed
            onShowsBackChanged: scroller.settleBack()

            front: AppCard {
                objectName: "cardFront"
                inset: 24
                ColumnLayout {
                    width: parent.width
                    spacing: 0
                    GradientText {
                        objectName: "frontTerm"
                        Layout.fillWidth: true
                        Layout.preferredHeight: implicitHeight
                        text: scroller.review.term
                        font: Theme.type.displaySmall
                        horizontalAlignment: Text.AlignHCenter
                    }
                    Text {
                        objectName: "frontIpa"
                        Accessible.name: text
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        visible: scroller.review.ipa.length > 0
                        text: scroller.review.ipa
                        textFormat: Text.PlainText
                        font: Theme.type.bodyMedium
                        color: Theme.colors.onSurfaceVariant
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                    }
                    IconButton {
                        objectName: "speakButton"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 12
                        tonal: true
                        iconName: "volume_up"
                        tip: "Phát âm"
                        onClicked: scroller.review.speak()
                        Keys.onReturnPressed: scroller.review.speak()
                        Keys.onEnterPressed: scroller.review.speak()
                    }
                    FilledButton {
                        objectName: "revealButton"
                        Layout.fillWidth: true
                        Layout.topMargin: 16
                        text: "Hiện đáp án"
                        onClicked: scroller.review.reveal()
                        Keys.onReturnPressed: scroller.review.reveal()
                        Keys.onEnterPressed: scroller.review.reveal()
                    }
                    Text {
                        objectName: "frontHint"
                        Accessible.name: text
                        Layout.fillWidth: true
                        Layout.topMargin: 12
                        text: "Chạm hoặc vuốt thẻ để lật"
                        textFormat: Text.PlainText
                        font: Theme.type.labelSmall
                        color: Theme.colors.onSurfaceVariant
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
            }

            back: AppCard {
                objectName: "cardBack"
                inset: 24
                ColumnLayout {
                    width: parent.width
                    spacing: 0
                    // Each text names itself: a plain Text is not read out by assistive technology.
                    Text {
                        objectName: "backTerm"
                        Accessible.name: text
                        Layout.fillWidth: true
                        text: scroller.backTerm
                        textFormat: Text.PlainText
                        font: Theme.type.titleLarge
                        color: Theme.colors.primary
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                    }
                    Text {
                        objectName: "backMeaning"
                        Accessible.name: text
                        Layout.fillWidth: true
                        Layout.topMargin: 12
                        text: scroller.backMeaning
                        textFormat: Text.PlainText
                        font: Theme.type.titleMedium
                        color: Theme.colors.onSurface
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                    }
                    Rectangle {
                        objectName: "quoteBox"
                        Layout.fillWidth: true
                        Layout.topMargin: 16
                        visible: scroller.backQuote.length > 0
                        implicitHeight: quote.implicitHeight + 24
                        radius: 10
                        color: Qt.alpha(Theme.colors.primary, 0.06)
                        Rectangle {
                            width: 3
                            height: parent.height
                            color: Theme.colors.primary
                        }
                        Text {
                            id: quote
                            objectName: "quoteText"
                            Accessible.name: text
                            x: 15
                            y: 12
                            width: parent.width - 27
                            text: scroller.backQuote
                            textFormat: Text.PlainText
                            font.family: Theme.type.bodyMedium.family
                            font.pixelSize: Theme.type.bodyMedium.pixelSize
                            font.italic: true
                            color: Theme.colors.onSurfaceVariant
                            wrapMode: Text.WordWrap
                        }
                    }
                    RowLayout {
                        objectName: "gradeRow"
                        Layout.fillWidth: true
                        Layout.topMargin: 20
                        Layout.leftMargin: -4
                        Layout.rightMargin: -4
                        spacing: 0
                        Repeater {
                            model: scroller.review.grades
                            delegate: GradeButton {
                                required property var modelData
                                objectName: "grade_" + modelData.grade
                                label: modelData.label
                                hint: modelData.hint
                                tone: Theme.zq[modelData.tone]
                                onClicked: scroller.review.grade(modelData.grade)
                                Keys.onReturnPressed: scroller.review.grade(modelData.grade)
                                Keys.onEnterPressed: scroller.review.grade(modelData.grade)
                            }
                        }
                    }
                }
            }
        }
    }
}
