import QtQuick
import QtQuick.Layouts
import Orvi.Ui

// One chapter: its bold heading, then the unlock date (locked) or one row per lesson.
AppCard {
    id: card
    property string heading
    property bool locked: false
    property string unlockLine
    property var lessons: []
    signal lessonClicked(string lessonId)

    horizontalInset: 16
    verticalInset: 12

    Column {
        width: parent.width
        spacing: 4
        Text {
            objectName: "chapterHeading"
            width: parent.width
            text: card.heading
            textFormat: Text.PlainText
            font.family: Theme.type.titleSmall.family
            font.pixelSize: Theme.type.titleMedium.pixelSize
            font.weight: Font.Bold
            color: Theme.colors.onSurface
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "unlockLine"
            visible: card.locked
            width: parent.width
            text: card.unlockLine
            textFormat: Text.PlainText
            font: Theme.type.bodyMedium
            color: Theme.colors.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
        Repeater {
            model: card.locked ? [] : card.lessons
            delegate: AbstractLessonRow {
                required property var modelData
                required property int index
                objectName: "lesson_" + index
                width: parent.width
                title: modelData.title
                icon: modelData.icon
                done: modelData.done
                onTap: () => card.lessonClicked(modelData.id)
            }
        }
    }

    component AbstractLessonRow: AppCard {
        id: row
        property string title
        property string icon
        property bool done: false
        inset: 8
        accessibleName: row.title + (row.done ? ", đã học" : "")
        RowLayout {
            width: parent.width
            spacing: 12
            Icon {
                objectName: "lessonIcon"
                name: row.icon
                size: 22; width: 22; height: 22
                color: row.done ? Theme.zq.success : Theme.colors.primary
            }
            Text {
                objectName: "lessonTitle"
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                font: Theme.type.bodyLarge
                color: Theme.colors.onSurface
                wrapMode: Text.WordWrap
            }
            Text { // a small chevron
                text: "›"
                textFormat: Text.PlainText
                font.pixelSize: 22
                color: Theme.colors.onSurfaceVariant
                Accessible.ignored: true
            }
        }
    }
}
