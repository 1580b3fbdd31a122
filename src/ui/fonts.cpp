#include "fonts.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace orvi {

void loadFonts() {
    QDirIterator it(QStringLiteral(":/fonts"), {QStringLiteral("*.ttf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        QFontDatabase::addApplicationFont(it.next());
    // Emoji the face lacks come from the colour emoji font before any other fallback, so that a
    // symbol with an emoji selector ("✏️") is drawn in colour rather than as a black outline.
    QFont::insertSubstitution(QStringLiteral("Be Vietnam Pro"), QStringLiteral("Noto Color Emoji"));
    QFont font(QStringLiteral("Be Vietnam Pro"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
}

} // namespace orvi
