import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvi.Ui
import Orvi.Screens

// An issued certificate in its framed panel, and saving it as a PDF.
Item {
    id: page
    // The certificate object, as JSON text.
    property string certificate
    readonly property alias cert: cert

    objectName: "certificatePage"

    CertificateState {
        id: cert
        certificate: page.certificate
        onNotice: text => notices.show(text, 0)
    }

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(height, content.implicitHeight + 48)
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: content
            width: Math.min(parent.width - 32, 640)
            x: (parent.width - width) / 2
            y: Math.max(24, (parent.height - implicitHeight) / 2)
            spacing: 16

            Rectangle {
                objectName: "certificatePanel"
                Layout.fillWidth: true
                implicitHeight: panelColumn.implicitHeight + 64
                radius: 20
                color: Theme.colors.surface
                border.width: 6
                border.color: "#0F766E"

                ColumnLayout {
                    id: panelColumn
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 32 }
                    spacing: 10
                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        text: "🎓"
                        textFormat: Text.PlainText
                        font.pixelSize: 56
                        Accessible.ignored: true
                    }
                    Text {
                        objectName: "certificateHeading"
                        Layout.fillWidth: true
                        text: "CHỨNG CHỈ HOÀN THÀNH"
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        font.family: Theme.type.labelMedium.family
                        font.pixelSize: Theme.type.labelMedium.pixelSize
                        font.weight: Font.Bold
                        font.letterSpacing: 3
                        color: "#0F766E"
                        wrapMode: Text.WordWrap
                    }
                    Text {
                        objectName: "certificateCourse"
                        Layout.fillWidth: true
                        text: cert.courseTitle
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        font.family: Theme.type.headlineSmall.family
                        font.pixelSize: 28
                        font.weight: Font.ExtraBold
                        color: Theme.colors.onSurface
                        wrapMode: Text.WordWrap
                    }
                    Text {
                        objectName: "certificateHolder"
                        Layout.fillWidth: true
                        text: cert.holderLine
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        font: Theme.type.bodyLarge
                        color: Theme.colors.onSurface
                        wrapMode: Text.WordWrap
                    }
                    Text {
                        objectName: "certificateGrade"
                        Layout.fillWidth: true
                        text: cert.gradeLine
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        font: Theme.type.titleMedium
                        color: "#0F766E"
                    }
                    Text {
                        objectName: "certificateFooter"
                        Layout.fillWidth: true
                        text: cert.footerLine
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        font: Theme.type.bodySmall
                        color: Theme.colors.onSurfaceVariant
                        wrapMode: Text.WordWrap
                    }
                }
            }

            AppButton {
                objectName: "savePdfButton"
                Layout.alignment: Qt.AlignHCenter
                kind: "tonal"
                iconName: "picture_as_pdf"
                text: "Lưu PDF"
                onClicked: cert.savePdf()
            }
        }
    }

    SnackbarHost {
        id: notices
        objectName: "notices"
    }
}
