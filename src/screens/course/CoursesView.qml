import QtQuick
import QtQuick.Controls.Basic
import QtQml.Models
import Orvi.Ui
import Orvi.Screens

// The course catalogue: the heading, the note and one card per course.
Item {
    id: view
    // Whoever opens pages for this view: the class screen, whose openPage the main window hears.
    property Item opener: null
    readonly property alias courses: courses
    signal openPage(url source, string title, var properties)

    objectName: "coursesView"

    function openOver(url, title, properties) {
        if (view.opener) view.opener.openPage(url, title, properties)
        else view.openPage(url, title, properties)
    }

    CoursesViewState {
        id: courses
        onNotice: text => notices.show(text, 0)
        onCoursePageRequested: (courseId, title, ret) => view.openOver(
                                   Qt.resolvedUrl("CourseDetailPage.qml"), title,
                                   { courseId: courseId, returnTo: ret, opener: view.opener })
    }

    Shortcut {
        sequence: "F5"
        enabled: view.visible && !courses.editsText(Window.activeFocusItem)
        onActivated: courses.refresh()
    }

    Loader {
        objectName: "skeletonSlot"
        anchors.fill: parent
        active: courses.loading
        sourceComponent: SkeletonList { count: 6 }
    }
    Loader {
        objectName: "errorSlot"
        anchors.fill: parent
        active: !courses.loading && courses.error.length > 0
        sourceComponent: ErrorView {
            objectName: "errorView"
            message: courses.error
            onRetry: courses.load()
        }
    }

    RefreshableList {
        id: list
        objectName: "courseList"
        anchors.fill: parent
        visible: !courses.loading && courses.error.length === 0
        refreshing: courses.refreshing
        onRefresh: courses.refresh()
        flickableDirection: Flickable.VerticalFlick
        topMargin: 8 // more would show the pull spinner at rest
        bottomMargin: 24
        spacing: 12
        readonly property real columnWidth: Math.min(list.width - 32, 760)
        readonly property real columnX: (list.width - columnWidth) / 2
        Accessible.role: Accessible.List
        Accessible.name: "Khóa học"

        model: ObjectModel {
            Text {
                objectName: "heading"
                x: list.columnX
                width: list.columnWidth
                text: "Khóa tự học 📕"
                textFormat: Text.PlainText
                font.family: Theme.type.headlineSmall.family
                font.pixelSize: Theme.type.headlineSmall.pixelSize
                font.weight: Font.ExtraBold
                color: Theme.colors.onSurface
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            ReadingText {
                objectName: "note"
                x: list.columnX
                width: list.columnWidth
                textFormat: Text.PlainText
                text: "Giáo trình dựng sẵn — học theo tiến độ của bạn."
            }
            Column {
                objectName: "courseCards"
                x: list.columnX
                width: list.columnWidth
                spacing: 12

                Text {
                    objectName: "noCourses"
                    visible: courses.courses.length === 0
                    width: parent.width
                    topPadding: 24
                    text: "Chưa có khóa học nào."
                    textFormat: Text.PlainText
                    font: Theme.type.bodyMedium
                    color: Theme.colors.onSurfaceVariant
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
                Repeater {
                    model: courses.courses
                    delegate: CourseCard {
                        required property var modelData
                        required property int index
                        objectName: "courseCard_" + index
                        width: parent.width
                        title: modelData.title
                        subtitle: modelData.subtitle
                        facts: modelData.facts
                        enrolled: modelData.enrolled
                        onEnrollClicked: courses.enroll(modelData.id)
                        onOpenClicked: courses.open(modelData.id)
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
