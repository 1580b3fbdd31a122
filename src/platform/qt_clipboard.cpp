/*
 * Reads clipboard text through Qt; answers nullopt without a GUI application or when Qt gives a
 * null string.
 */
#include "qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace orvi {

std::optional<QString> QtClipboard::text() {
    if (!qGuiApp) return std::nullopt;
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (text.isNull()) return std::nullopt;
    return text;
}

} // namespace orvi
