import QtQuick
import QtQuick.Controls.Basic
import Orvi.Ui

// The side rail: collapsed (labels under icons) or extended (labels beside them), a logo on top.
Rectangle {
    id: rail
    property var model: []
    property int currentIndex: 0
    property bool extended: false
    property string logo: extended ? "Orvi" : "ZQ"
    signal activated(int index)

    implicitWidth: extended ? 220 : 80
    color: Theme.colors.surface
    Accessible.role: Accessible.PageTabList

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: parent.width
            topPadding: 16
            spacing: rail.extended ? 2 : 4

            Item {
                width: parent.width
                height: 48
                GradientText {
                    objectName: "railLogo"
                    text: rail.logo
                    font.family: Theme.fontFamily
                    font.pixelSize: Math.round((rail.extended ? 20 : 18) * Theme.textScale)
                    font.weight: Font.Black
                    anchors.verticalCenter: parent.verticalCenter
                    x: rail.extended ? 24 : (parent.width - width) / 2
                    width: implicitWidth
                    height: implicitHeight
                }
            }

            Repeater {
                model: rail.model
                delegate: NavigationItem {
                    required label
                required iconName
                    required property int index
                    objectName: "nav_" + index
                    width: column.width
                    extended: rail.extended
                    selected: index === rail.currentIndex
                    onClicked: rail.activated(index)
                }
            }
        }
    }
}
