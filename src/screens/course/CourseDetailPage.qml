import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQml.Models
import Orvi.Ui
import Orvi.Screens

// A course's page: progress, rating, certificate, outcomes, description and chapters.
Item {
    id: page
    property string courseId
    property PageReturn returnTo: null
    property Item opener: null
    readonly property string pageTitle: detail.title
    readonly property alias detail: detail
    signal openPage(url source, string title, var properties)

    objectName: "courseDetailPage"

    function openOver(url, title, properties) {
        if (page.opener) page.opener.openPage(url, title, properties)
        else page.openPage(url, title, properties)
    }

    CourseDetailState {
        id: detail
        courseId: page.courseId
        returnTo: page.returnTo
        onNotice: (text, duration) => notices.show(text, duration)
        onLessonPageRequested: (lessonId, courseTitle, ret) => page.openOver(
                                   Qt.resolvedUrl("CourseLessonPage.qml"), courseTitle,
                                   { lessonId: lessonId, title: courseTitle, returnTo: ret, opener: page.opener })
        onCertificatePageRequested: certificate => page.openOver(
                                        Qt.resolvedUrl("CertificatePage.qml"), "Chứng chỉ",
                                        { certificate: certificate })
    }

    Shortcut {
        sequence: "F5"
        enabled: page.visible && !detail.editsText(Window.activeFocusItem)
        onActivated: detail.refresh()
    }

    Loader {
        objectName: "skeletonSlot"
        anchors.fill: parent
        active: detail.loading
        sourceComponent: SkeletonList { count: 6 }
    }
    Loader {
        objectName: "errorSlot"
        anchors.fill: parent
        active: !detail.loading && detail.error.length > 0
        sourceComponent: ErrorView {
            objectName: "errorView"
            message: detail.error
            onRetry: detail.load()
        }
    }

    RefreshableList {
        id: list
        objectName: "detailList"
        anchors.fill: parent
        visible: !detail.loading && detail.error.length === 0
        refreshing: detail.refreshing
        onRefresh: detail.refresh()
        flickableDirection: Flickable.VerticalFlick
        topMargin: 8
        bottomMargin: 24
        spacing: 10
        readonly property real columnWidth: Math.min(list.width - 32, 760)
        readonly property real columnX: (list.width - columnWidth) / 2
        Accessible.role: Accessible.List
        Accessible.name: detail.title

        // A line that may be absent sits in an item sized by its data: a Text whose own height
        // is bound to its implicit height loops as the list lays out a long page.
        model: ObjectModel {
            Item {
                x: list.columnX
                width: list.columnWidth
                visible: detail.subtitle.length > 0
                height: detail.subtitle.length > 0 ? subtitleText.implicitHeight : 0
                Text {
                    id: subtitleText
                    objectName: "subtitle"
                    width: parent.width
                    text: detail.subtitle
                    textFormat: Text.PlainText
                    font: Theme.type.titleMedium
                    color: Theme.colors.onSurface
                    wrapMode: Text.WordWrap
                }
            }
            Item {
                x: list.columnX
                width: list.columnWidth
                visible: detail.ratingLine.length > 0
                height: detail.ratingLine.length > 0 ? ratingLineText.implicitHeight : 0
                Text {
                    id: ratingLineText
                    objectName: "ratingLine"
                    width: parent.width
                    text: detail.ratingLine
                    textFormat: Text.PlainText
                    font: Theme.type.bodyMedium
                    color: Theme.colors.onSurfaceVariant
                }
            }
            LinearProgress {
                objectName: "progressBar"
                x: list.columnX
                width: list.columnWidth
                implicitHeight: 8
                value: detail.progress
            }
            Text {
                objectName: "progressLine"
                x: list.columnX
                width: list.columnWidth
                text: detail.progressLine
                textFormat: Text.PlainText
                font: Theme.type.bodySmall
                color: Theme.colors.onSurfaceVariant
            }
            Item {
                x: list.columnX
                width: list.columnWidth
                visible: detail.certificateLabel.length > 0
                height: (detail.certificateLabel.length > 0) ? certificateButton.implicitHeight : 0
                FilledButton {
                    id: certificateButton
                    objectName: "certificateButton"
                    iconName: "military_tech"
                    text: detail.certificateLabel
                    onClicked: detail.getCertificate()
                }
            }
            Column {
                objectName: "outcomes"
                x: list.columnX
                width: list.columnWidth
                visible: detail.outcomes.length > 0
                height: (detail.outcomes.length > 0) ? implicitHeight : 0
                spacing: 4
                topPadding: 6
                Text {
                    width: parent.width
                    text: "🎓 Bạn sẽ học được gì"
                    textFormat: Text.PlainText
                    font.family: Theme.type.titleMedium.family
                    font.pixelSize: Theme.type.titleMedium.pixelSize
                    font.weight: Font.Bold
                    color: Theme.colors.onSurface
                    Accessible.role: Accessible.Heading
                }
                Repeater {
                    model: detail.outcomes
                    delegate: ReadingText {
                        required property string modelData
                        width: parent.width
                        textFormat: Text.PlainText
                        text: modelData
                        color: Theme.colors.onSurface
                    }
                }
            }
            Column {
                objectName: "description"
                x: list.columnX
                width: list.columnWidth
                visible: detail.description.length > 0
                height: (detail.description.length > 0) ? implicitHeight : 0
                spacing: 4
                topPadding: 6
                Text {
                    width: parent.width
                    text: "Giới thiệu"
                    textFormat: Text.PlainText
                    font.family: Theme.type.titleMedium.family
                    font.pixelSize: Theme.type.titleMedium.pixelSize
                    font.weight: Font.Bold
                    color: Theme.colors.onSurface
                    Accessible.role: Accessible.Heading
                }
                ReadingText {
                    objectName: "descriptionText"
                    width: parent.width
                    textFormat: Text.PlainText
                    text: detail.description
                }
            }
            Text {
                objectName: "contentsHeading"
                x: list.columnX
                width: list.columnWidth
                topPadding: 6
                text: "Nội dung khóa học"
                textFormat: Text.PlainText
                font.family: Theme.type.titleMedium.family
                font.pixelSize: Theme.type.titleMedium.pixelSize
                font.weight: Font.Bold
                color: Theme.colors.onSurface
                Accessible.role: Accessible.Heading
            }
            Column {
                objectName: "chapters"
                x: list.columnX
                width: list.columnWidth
                spacing: 10
                Repeater {
                    model: detail.chapters
                    delegate: CourseChapterCard {
                        required property var modelData
                        required property int index
                        objectName: "chapter_" + index
                        width: parent.width
                        heading: modelData.heading
                        locked: modelData.locked
                        unlockLine: modelData.unlockLine
                        lessons: modelData.lessons
                        onLessonClicked: lessonId => detail.openLesson(lessonId)
                    }
                }
            }
        }
    }

    SnackbarHost {
        id: notices
        objectName: "notices"
    }
}
