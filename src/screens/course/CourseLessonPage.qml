import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQml.Models
import Orvi.Ui
import Orvi.Screens

// A course lesson: kind and title, the video button, the text, the words line, quizzes and the
// discussion with its comment field.
Item {
    id: page
    property string lessonId
    // The course's title, shown until the lesson has loaded.
    property string title
    property PageReturn returnTo: null
    property Item opener: null
    readonly property string pageTitle: lesson.pageTitle
    readonly property alias lesson: lesson
    signal openPage(url source, string title, var properties)

    objectName: "courseLessonPage"

    CourseLessonState {
        id: lesson
        lessonId: page.lessonId
        courseTitle: page.title
        returnTo: page.returnTo
        onNotice: text => notices.show(text, 0)
        onTestPageRequested: (testId, title, ret) => {
            const url = Qt.resolvedUrl("../class/TestTakePage.qml")
            const properties = { testId: testId, title: title, returnTo: ret }
            if (page.opener) page.opener.openPage(url, title, properties)
            else page.openPage(url, title, properties)
        }
    }

    Loader {
        objectName: "skeletonSlot"
        anchors.fill: parent
        active: lesson.loading
        sourceComponent: SkeletonList { count: 6 }
    }
    Text {
        objectName: "errorLine"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 560)
        visible: !lesson.loading && lesson.error.length > 0
        text: lesson.error
        textFormat: Text.PlainText
        font: Theme.type.bodyLarge
        color: Theme.colors.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }

    ListView {
        id: list
        objectName: "lessonList"
        anchors.fill: parent
        visible: lesson.loaded
        clip: true
        topMargin: 16
        bottomMargin: 24
        spacing: 12
        boundsBehavior: Flickable.StopAtBounds
        readonly property real columnWidth: Math.min(list.width - 32, 760)
        readonly property real columnX: (list.width - columnWidth) / 2
        Accessible.role: Accessible.List
        Accessible.name: lesson.pageTitle
        ScrollBar.vertical: ScrollBar { }

        model: ObjectModel {
            RowLayout {
                objectName: "kindRow"
                x: list.columnX
                width: list.columnWidth
                spacing: 12
                Icon {
                    objectName: "kindIcon"
                    name: lesson.kindIcon
                    size: 28; width: 28; height: 28
                    color: "#0F766E"
                }
                Text {
                    objectName: "lessonHeading"
                    Layout.fillWidth: true
                    text: lesson.heading
                    textFormat: Text.PlainText
                    font: Theme.type.titleLarge
                    color: Theme.colors.onSurface
                    wrapMode: Text.WordWrap
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }
            Item {
                x: list.columnX
                width: list.columnWidth
                visible: lesson.videoLabel.length > 0
                height: lesson.videoLabel.length > 0 ? videoColumn.implicitHeight : 0
                Column {
                    id: videoColumn
                    width: parent.width
                    spacing: 4
                    FilledButton {
                        id: videoButton
                        objectName: "videoButton"
                        // A long address wraps inside the button instead of running past its ends.
                        readonly property real labelRoom: videoColumn.width - leftPadding - rightPadding - 18 - 8
                        width: Math.min(implicitWidth, videoColumn.width)
                        implicitHeight: Math.max(48, contentItem.implicitHeight + 20)
                        text: lesson.videoLabel
                        onClicked: lesson.openVideo()
                        contentItem: Item {
                            implicitWidth: children[0].implicitWidth
                            implicitHeight: children[0].implicitHeight
                            Row {
                                anchors.centerIn: parent
                                spacing: 8
                                Icon {
                                    name: "play_circle"
                                    size: 18; width: 18; height: 18
                                    anchors.verticalCenter: parent.verticalCenter
                                    color: Theme.colors.onPrimary
                                }
                                Text {
                                    objectName: "videoLabel"
                                    width: Math.min(implicitWidth, Math.max(0, videoButton.labelRoom))
                                    text: videoButton.text
                                    textFormat: Text.PlainText
                                    font: videoButton.font
                                    color: Theme.colors.onPrimary
                                    wrapMode: Text.WrapAnywhere
                                    maximumLineCount: 3
                                    elide: Text.ElideRight
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                        }
                    }
                    RowLayout {
                        objectName: "noBrowserRow"
                        width: parent.width
                        visible: lesson.browserFailed
                        spacing: 8
                        Text {
                            objectName: "noBrowser"
                            Layout.fillWidth: true
                            text: "Không mở được trình duyệt."
                            textFormat: Text.PlainText
                            font: Theme.type.bodyMedium
                            color: Theme.colors.error
                            wrapMode: Text.WordWrap
                            Accessible.role: Accessible.AlertMessage
                            Accessible.name: text
                        }
                        AppButton {
                            objectName: "copyLinkButton"
                            kind: "text"
                            iconName: "content_copy"
                            text: "Chép liên kết"
                            onClicked: lesson.copyVideoLink()
                        }
                    }
                }
            }
            // A line that may be absent sits in an item sized by its data: a Text whose own height
            // is bound to its implicit height, or a height that follows `visible`, loops as the list
            // lays out a long page and hides the rows out of view.
            Item {
                x: list.columnX
                width: list.columnWidth
                visible: lesson.body.length > 0
                height: lesson.body.length > 0 ? bodyText.implicitHeight : 0
                ReadingText {
                    id: bodyText
                    objectName: "lessonBody"
                    width: parent.width
                    large: true
                    textFormat: Text.PlainText
                    text: lesson.body
                    color: Theme.colors.onSurface
                }
            }
            Item {
                x: list.columnX
                width: list.columnWidth
                visible: lesson.wordsLine.length > 0
                height: lesson.wordsLine.length > 0 ? wordsText.implicitHeight : 0
                Text {
                    id: wordsText
                    objectName: "wordsLine"
                    width: parent.width
                    text: lesson.wordsLine
                    textFormat: Text.PlainText
                    font: Theme.type.bodyMedium
                    color: Theme.colors.onSurfaceVariant
                    wrapMode: Text.WordWrap
                }
            }
            Column {
                objectName: "quizzes"
                x: list.columnX
                width: list.columnWidth
                visible: lesson.quizzes.length > 0
                height: lesson.quizzes.length > 0 ? implicitHeight : 0
                spacing: 10
                Text {
                    objectName: "quizHeading"
                    width: parent.width
                    text: "Bài kiểm tra"
                    textFormat: Text.PlainText
                    font.family: Theme.type.titleMedium.family
                    font.pixelSize: Theme.type.titleMedium.pixelSize
                    font.weight: Font.Bold
                    color: Theme.colors.onSurface
                    Accessible.role: Accessible.Heading
                }
                Repeater {
                    model: lesson.quizzes
                    delegate: AppCard {
                        id: quizCard
                        required property var modelData
                        required property int index
                        objectName: "quiz_" + index
                        width: parent.width
                        horizontalInset: 16
                        verticalInset: 12
                        accessibleName: modelData.title + ", " + modelData.subtitle
                        onTap: () => lesson.takeQuiz(index)
                        RowLayout {
                            width: parent.width
                            spacing: 12
                            Icon { name: "quiz"; size: 24; width: 24; height: 24; color: Theme.colors.primary }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Text {
                                    objectName: "quizTitle"
                                    Layout.fillWidth: true
                                    text: quizCard.modelData.title
                                    textFormat: Text.PlainText
                                    font: Theme.type.titleMedium
                                    color: Theme.colors.onSurface
                                    wrapMode: Text.WordWrap
                                }
                                Text {
                                    objectName: "quizSubtitle"
                                    Layout.fillWidth: true
                                    text: quizCard.modelData.subtitle
                                    textFormat: Text.PlainText
                                    font: Theme.type.bodyMedium
                                    color: Theme.colors.onSurfaceVariant
                                    wrapMode: Text.WordWrap
                                }
                            }
                            Icon {
                                objectName: "quizDone"
                                visible: quizCard.modelData.done
                                name: "check_circle"
                                size: 24; width: 24; height: 24
                                color: Theme.zq.success
                            }
                            Text {
                                visible: !quizCard.modelData.done
                                text: "›"
                                textFormat: Text.PlainText
                                font.pixelSize: 28
                                color: Theme.colors.onSurfaceVariant
                                Accessible.ignored: true
                            }
                        }
                    }
                }
            }
            Text {
                objectName: "discussionHeading"
                x: list.columnX
                width: list.columnWidth
                topPadding: 6
                text: "💬 Thảo luận"
                textFormat: Text.PlainText
                font.family: Theme.type.titleMedium.family
                font.pixelSize: Theme.type.titleMedium.pixelSize
                font.weight: Font.Bold
                color: Theme.colors.onSurface
                Accessible.role: Accessible.Heading
            }
            Column {
                objectName: "comments"
                x: list.columnX
                width: list.columnWidth
                spacing: 10
                Repeater {
                    model: lesson.comments
                    delegate: Column {
                        required property var modelData
                        required property int index
                        objectName: "comment_" + index
                        width: parent.width
                        spacing: 2
                        Text {
                            objectName: "commentHeader"
                            width: parent.width
                            text: modelData.header
                            textFormat: Text.PlainText
                            font.family: Theme.type.bodyMedium.family
                            font.pixelSize: Theme.type.bodyMedium.pixelSize
                            font.weight: Font.DemiBold
                            color: Theme.colors.onSurface
                            wrapMode: Text.WordWrap
                        }
                        ReadingText {
                            objectName: "commentBody"
                            width: parent.width
                            textFormat: Text.PlainText
                            text: modelData.body
                        }
                    }
                }
            }
            RowLayout {
                objectName: "commentRow"
                x: list.columnX
                width: list.columnWidth
                spacing: 8
                TextField {
                    id: commentField
                    objectName: "commentField"
                    Layout.fillWidth: true
                    placeholderText: "Bình luận…"
                    placeholderTextColor: Theme.colors.onSurfaceVariant
                    font: Theme.type.bodyLarge
                    color: Theme.colors.onSurface
                    selectionColor: Qt.alpha(Theme.colors.primary, 0.35)
                    selectedTextColor: Theme.colors.onSurface
                    maximumLength: 2000
                    text: lesson.commentText
                    onTextEdited: lesson.commentText = text
                    onAccepted: lesson.post()
                    Accessible.name: "Bình luận"
                    background: Rectangle {
                        radius: 12
                        color: Theme.colors.surfaceContainerHighest
                        border.width: commentField.activeFocus ? 2 : 0
                        border.color: Theme.colors.primary
                    }
                }
                IconButton {
                    objectName: "sendButton"
                    iconName: "send"
                    tip: "Gửi bình luận"
                    iconColor: Theme.colors.primary
                    onClicked: lesson.post()
                }
            }
        }
    }

    SnackbarHost {
        id: notices
        objectName: "notices"
    }
}
