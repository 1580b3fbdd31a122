import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQml.Models
import Orvi.Ui
import Orvi.Screens

// The class tab: the segments, then the learner's classes with the code row (or the courses).
Rectangle {
    id: screen
    readonly property alias classes: classes
    // F5 rests while another tab or a page shows, and while a text field edits.
    readonly property bool keysActive: screen.visible && classes.segment === 0
                                       && !classes.editsText(Window.activeFocusItem)
    // Raised for the main window, which opens the page over the tabs. The pages this screen opens
    // open theirs through it as well.
    signal openPage(url source, string title, var properties)

    objectName: "classScreen"
    color: Theme.windowBackground

    ClassScreenState {
        id: classes
        onNotice: text => notices.show(text, 0)
        onClassPageRequested: (classId, title, ret) => screen.openPage(
                                  Qt.resolvedUrl("ClassDetailPage.qml"), title,
                                  { classId: classId, returnTo: ret, opener: screen })
    }

    Shortcut {
        sequence: "F5"
        enabled: screen.keysActive
        onActivated: classes.refresh()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ResponsiveCenter {
            Layout.fillWidth: true
            Layout.topMargin: 16
            implicitHeight: segments.implicitHeight
            Item {
                implicitHeight: segments.implicitHeight
                SegmentedButton {
                    id: segments
                    objectName: "segments"
                    anchors { left: parent.left; right: parent.right; leftMargin: 16; rightMargin: 16 }
                    options: ["Lớp quản lý", "Khóa học"]
                    currentIndex: classes.segment
                    onSelected: index => classes.segment = index
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // The course catalogue is built afresh each time its segment shows.
            Loader {
                objectName: "coursesSlot"
                anchors.fill: parent
                active: classes.segment === 1
                sourceComponent: CoursesView { opener: screen }
            }

            Item {
                objectName: "managedSegment"
                anchors.fill: parent
                visible: classes.segment === 0

                Loader {
                    objectName: "skeletonSlot"
                    anchors.fill: parent
                    active: classes.loading
                    sourceComponent: SkeletonList { count: 6 }
                }
                Loader {
                    objectName: "errorSlot"
                    anchors.fill: parent
                    active: !classes.loading && classes.error.length > 0
                    sourceComponent: ErrorView {
                        objectName: "errorView"
                        message: classes.error
                        onRetry: classes.load()
                    }
                }

                RefreshableList {
                    id: list
                    objectName: "classList"
                    anchors.fill: parent
                    visible: !classes.loading && classes.error.length === 0
                    refreshing: classes.refreshing
                    onRefresh: classes.refresh()
                    flickableDirection: Flickable.VerticalFlick
                    topMargin: 8 // more would show the pull spinner at rest
                    bottomMargin: 24
                    spacing: 12
                    readonly property real columnWidth: Math.min(list.width - 32, 760)
                    readonly property real columnX: (list.width - columnWidth) / 2
                    Accessible.role: Accessible.List
                    Accessible.name: "Lớp học"

                    model: ObjectModel {
                        Text {
                            textFormat: Text.PlainText
                            objectName: "heading"
                            x: list.columnX
                            width: list.columnWidth
                            text: "Lớp học 🎓"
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
                            text: "Vào lớp bằng mã giáo viên cấp. Từ được giao sẽ có trong Ôn tập."
                        }
                        AppCard {
                            objectName: "codeCard"
                            x: list.columnX
                            width: list.columnWidth
                            horizontalInset: 16
                            verticalInset: 12
                            RowLayout {
                                width: parent.width
                                spacing: 12
                                TextField {
                                    id: codeField
                                    objectName: "codeField"
                                    Layout.fillWidth: true
                                    placeholderText: "Nhập mã lớp…"
                                    placeholderTextColor: Theme.colors.onSurfaceVariant
                                    font: Theme.type.bodyLarge
                                    color: Theme.colors.onSurface
                                    selectionColor: Qt.alpha(Theme.colors.primary, 0.35)
                                    selectedTextColor: Theme.colors.onSurface
                                    inputMethodHints: Qt.ImhPreferUppercase | Qt.ImhNoPredictiveText
                                    background: null
                                    text: classes.code
                                    onTextEdited: classes.code = text
                                    onAccepted: classes.join()
                                    Accessible.name: "Mã lớp"
                                }
                                FilledButton {
                                    objectName: "joinButton"
                                    text: classes.joinLabel
                                    enabled: !classes.joining
                                    leftPadding: 20; rightPadding: 20
                                    onClicked: classes.join()
                                }
                            }
                        }
                        Column {
                            objectName: "classCards"
                            x: list.columnX
                            width: list.columnWidth
                            spacing: 12

                            Text {
                                textFormat: Text.PlainText
                                objectName: "noClasses"
                                visible: classes.classes.length === 0
                                width: parent.width
                                topPadding: 24
                                text: "Bạn chưa vào lớp nào."
                                font: Theme.type.bodyMedium
                                color: Theme.colors.onSurfaceVariant
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.WordWrap
                            }
                            Repeater {
                                model: classes.classes
                                delegate: ClassCard {
                                    required property var modelData
                                    required property int index
                                    objectName: "classCard_" + index
                                    width: parent.width
                                    title: modelData.title
                                    subtitle: modelData.subtitle
                                    onTap: () => classes.openClass(modelData.id)
                                }
                            }
                        }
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
