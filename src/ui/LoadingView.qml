import QtQuick
import Orvi.Ui

// A centred spinner for a whole area.
Item {
    Spinner {
        anchors.centerIn: parent
        objectName: "loadingSpinner"
        color: Theme.colors.primary
    }
}
