import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui
import Orvi.Screens

// The mock-exam tab: the list of papers, one paper on one page, or its scores.
Item {
    id: screen
    objectName: "examScreen"
    readonly property alias exam: examState

    ExamScreenState {
        id: examState
        onNotice: (text, ms) => notices.show(text, ms)
    }

    ExamListView {
        anchors.fill: parent
        visible: examState.view === "list"
        exam: examState
    }
    // Built only while shown, so that its listen buttons and their players go with the page.
    Loader {
        id: takingSlot
        objectName: "takingSlot"
        anchors.fill: parent
        active: examState.view === "taking"
        sourceComponent: ExamTakingView { exam: examState }
    }
    Loader {
        objectName: "resultSlot"
        anchors.fill: parent
        active: examState.view === "result"
        sourceComponent: ExamResultView { exam: examState }
    }

    SnackbarHost {
        id: notices
        objectName: "notices"
        avoid: takingSlot.item ? [takingSlot.item.mainAction] : []
    }
}
