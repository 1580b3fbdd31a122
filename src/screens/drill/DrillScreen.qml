import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui
import Orvi.Screens

// The drill tab: the setup view, the question on show, or the summary of the set.
Rectangle {
    id: screen
    readonly property alias drill: drill
    readonly property QuestionCardState card: drill.card
    readonly property Item focusItem: Window.activeFocusItem
    // The drill's keys rest while another tab or a page shows, and while a text field edits.
    readonly property bool keysActive: screen.visible && !drill.editsText(focusItem)
    readonly property bool choosing: keysActive && card !== null && !card.graded && !card.malformed && !card.isOrder
    readonly property bool ordering: keysActive && card !== null && !card.graded && !card.malformed && card.isOrder

    objectName: "drillScreen"
    color: Theme.windowBackground

    DrillScreenState { id: drill }

    DrillSetup {
        objectName: "drillSetup"
        anchors.fill: parent
        visible: drill.view === "setup"
        drill: drill
    }

    // A new card object is a new question: its view is built afresh, scrolled to the top.
    Loader {
        id: cardSlot
        objectName: "cardSlot"
        anchors.fill: parent
        visible: drill.view === "runner"
        active: false
        readonly property QuestionCardState shown: drill.card
        onShownChanged: {
            active = false
            active = shown !== null
        }
        sourceComponent: QuestionCard {
            card: cardSlot.shown
            shownOnScreen: screen.visible
        }
    }

    DrillSummary {
        objectName: "drillSummary"
        anchors.fill: parent
        visible: drill.view === "summary"
        drill: drill
    }

    // 1–9 and A–I pick an option before grading.
    Instantiator {
        model: 9
        delegate: Shortcut {
            required property int index
            sequences: [String(index + 1), String.fromCharCode(65 + index)]
            enabled: screen.choosing && index < screen.card.optionLabels.length
            onActivated: screen.card.pick(index)
        }
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: screen.keysActive && screen.card !== null && (screen.card.showsNext || screen.card.canCheck)
        onActivated: screen.card.showsNext ? screen.card.next() : screen.card.check()
    }
    // A focused button presses itself with Space; elsewhere Space moves on.
    Shortcut {
        sequence: "Space"
        enabled: screen.keysActive && screen.card !== null && screen.card.showsNext && !drill.takesSpace(screen.focusItem)
        onActivated: screen.card.next()
    }
    Shortcut {
        sequence: "Backspace"
        enabled: screen.ordering && screen.card.placed.length > 0
        onActivated: screen.card.returnLast()
    }
}
