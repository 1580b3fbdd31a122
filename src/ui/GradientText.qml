import QtQuick
import Orvi.Ui

// Text in the brand gradient, announced once as plain text.
GradientTextPainter {
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
