import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQml.Models
import Orvi.Ui
import Orvi.Screens

// A class's page: its materials, the word sets assigned to the learner, and its tests.
Item {
    id: page
    property string classId
    property PageReturn returnTo: null
    // Whoever opens pages for this one: the class screen, whose openPage the main window hears.
    property Item opener: null
    // The title bar's text: "Lớp học" until the class is loaded, then its name.
    readonly property string pageTitle: detail.title
    readonly property alias detail: detail
    readonly property bool keysActive: page.visible && !detail.editsText(Window.activeFocusItem)
    signal openPage(url source, string title, var properties)

    objectName: "classDetailPage"

    ClassDetailState {
        id: detail
        classId: page.classId
        returnTo: page.returnTo
        onTestPageRequested: (testId, title, ret) => {
            const url = Qt.resolvedUrl("TestTakePage.qml")
            const properties = { testId: testId, title: title, returnTo: ret }
            if (page.opener) page.opener.openPage(url, title, properties)
            else page.openPage(url, title, properties)
        }
    }

    Shortcut {
        sequence: "F5"
        enabled: page.keysActive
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
        topMargin: 8 // more would show the pull spinner at rest
        bottomMargin: 24
        spacing: 10
        readonly property real columnWidth: Math.min(list.width - 32, 760)
        readonly property real columnX: (list.width - columnWidth) / 2
        Accessible.role: Accessible.List
        Accessible.name: detail.title

        model: ObjectModel {
            ClassSectionTitle { x: list.columnX; width: list.columnWidth; text: "📄 Bài giảng" }
            Column {
                objectName: "materials"
                x: list.columnX
                width: list.columnWidth
                spacing: 10
                ClassEmptyLine { visible: detail.materials.length === 0; width: parent.width; text: "Chưa có bài giảng." }
                Repeater {
                    model: detail.materials
                    delegate: ClassMaterialCard {
                        required property var modelData
                        required property int index
                        objectName: "material_" + index
                        width: parent.width
                        title: modelData.title
                        body: modelData.body
                        link: modelData.link
                    }
                }
            }

            ClassSectionTitle { x: list.columnX; width: list.columnWidth; topPadding: 12; text: "📚 Bài giao" }
            Column {
                objectName: "assignments"
                x: list.columnX
                width: list.columnWidth
                spacing: 10
                ClassEmptyLine { visible: detail.assignments.length === 0; width: parent.width; text: "Chưa có bài giao." }
                Repeater {
                    model: detail.assignments
                    delegate: AppCard {
                        id: setCard
                        required property var modelData
                        required property int index
                        objectName: "assignment_" + index
                        width: parent.width
                        horizontalInset: 16
                        verticalInset: 12
                        accessibleName: modelData.title + ", " + modelData.subtitle
                        RowLayout {
                            width: parent.width
                            spacing: 16
                            Icon { name: "menu_book"; size: 24; width: 24; height: 24; color: Theme.colors.primary }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Text {
                                    Layout.fillWidth: true
                                    text: setCard.modelData.title
                                    textFormat: Text.PlainText
                                    font: Theme.type.titleMedium
                                    color: Theme.colors.onSurface
                                    wrapMode: Text.WordWrap
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: setCard.modelData.subtitle
                                    textFormat: Text.PlainText
                                    font: Theme.type.bodyMedium
                                    color: Theme.colors.onSurfaceVariant
                                    wrapMode: Text.WordWrap
                                }
                            }
                        }
                    }
                }
            }

            ClassSectionTitle { x: list.columnX; width: list.columnWidth; topPadding: 12; text: "📝 Bài kiểm tra" }
            Column {
                objectName: "tests"
                x: list.columnX
                width: list.columnWidth
                spacing: 10
                ClassEmptyLine { visible: detail.tests.length === 0; width: parent.width; text: "Chưa có bài kiểm tra." }
                Repeater {
                    model: detail.tests
                    delegate: ClassTestCard {
                        required property var modelData
                        required property int index
                        objectName: "test_" + index
                        width: parent.width
                        tag: modelData.tag
                        title: modelData.title
                        subtitle: modelData.subtitle
                        done: modelData.done
                        onTap: () => detail.openTest(index)
                    }
                }
            }
        }
    }
}
