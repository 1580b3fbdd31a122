import QtQuick
import Orvi.Ui
import Orvi.Screens

// The listen button of a part: plays its clip from the start on every press, on a player of its own.
AppButton {
    id: button
    property string url
    objectName: "listenButton"
    kind: "tonal"
    iconName: "volume_up"
    text: "Nghe (bấm để nghe lại)"
    onClicked: player.play(button.url)

    ExamClipPlayer { id: player }
}
