/*
 * Paints the issue marks behind an editor item by asking it where characters sit, never by editing
 * its document. Setting the editor or the marks, or any layout signal from the editor, calls
 * relayout, which schedules updatePolish. That pass rebuilds the fragment list from the current
 * text and marks, and paint draws the list. caretRect is the only link to the editor's layout and
 * is used only while an editor is set. spaceLines stands apart: on request, it changes the
 * document's block formats.
 */
#include "issue_underlay.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace orvi {

IssueUnderlay::IssueUnderlay(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void IssueUnderlay::setEditor(QQuickItem *editor) {
    if (editor == m_editor) return;
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_editor = editor;
    if (editor) {
        // Whatever moves the words: their text, the width they wrap in, the font, the padding.
        for (const char *signal : {SIGNAL(textChanged()), SIGNAL(widthChanged()), SIGNAL(heightChanged()),
                                   SIGNAL(contentSizeChanged()), SIGNAL(fontChanged(QFont)),
                                   SIGNAL(leftPaddingChanged()), SIGNAL(topPaddingChanged())})
            if (editor->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal + 1)) >= 0)
                m_connections.append(connect(editor, signal, this, SLOT(relayout())));
    }
    // This also runs when the editor becomes null, so updatePolish empties the fragments and the
    // old marks disappear.
    relayout();
    emit editorChanged();
}

void IssueUnderlay::setMarks(const QVariantList &marks) {
    if (marks == m_marks) return;
    m_marks = marks;
    relayout();
    emit marksChanged();
}

void IssueUnderlay::setThickness(qreal thickness) {
    if (qFuzzyCompare(thickness, m_thickness)) return;
    m_thickness = thickness;
    update();
    emit thicknessChanged();
}

void IssueUnderlay::relayout() {
    // polish defers the costly layout walk to a single run before the next frame, however many
    // signals arrive; update requests a repaint.
    polish();
    update();
}

QRectF IssueUnderlay::caretRect(int position) const {
    QRectF r;
    // The method is called by name, so any item with a positionToRectangle(int) method works; the
    // rectangle is in the editor's coordinates.
    QMetaObject::invokeMethod(m_editor.data(), "positionToRectangle", Q_RETURN_ARG(QRectF, r),
                              Q_ARG(int, position));
    return r;
}

QRectF IssueUnderlay::underlineOf(const Fragment &f) const {
    // This is a strip along the fragment's bottom edge, thickness units high.
    return QRectF(f.box.left(), f.box.bottom() - m_thickness, f.box.width(), m_thickness);
}

void IssueUnderlay::updatePolish() {
    m_fragments.clear();
    if (!m_editor) return;
    const QString text = m_editor->property("text").toString();
    const QFontMetricsF metrics(m_editor->property("font").value<QFont>());
    for (const QVariant &v : std::as_const(m_marks)) {
        const QVariantMap m = v.toMap();
        const int start = m.value(QStringLiteral("start")).toInt();
        const int end = m.value(QStringLiteral("end")).toInt();
        if (start < 0 || end > text.size() || end <= start) continue; // the text moved on meanwhile
        const QColor color = m.value(QStringLiteral("color")).value<QColor>();
        const QColor background = m.value(QStringLiteral("background")).value<QColor>();
        // Walk the range; a change of line closes the piece on the line before, at the right
        // edge of its last character that is not the space the line broke at.
        QRectF line = caretRect(start);
        qreal left = line.x();
        int last = start; // the last character seen on this line
        const auto close = [&](int lastChar) {
            qreal right = caretRect(lastChar).x();
            // A space at a line break is left out, because the piece stops at that space's left
            // edge rather than its right edge.
            if (!text.at(lastChar).isSpace()) right += metrics.horizontalAdvance(text.mid(lastChar, 1));
            if (right > left)
                m_fragments.append({QRectF(left, line.y(), right - left, line.height()), color, background});
        };
        // Example: "ab cd" is marked 0..5 and wraps before "cd". Positions 1 and 2 stay on the
        // first line. Position 3 starts a new line and closes the first piece at the space at 2,
        // covering "ab". Position 5 is the end on the second line and adds "cd".
        for (int p = start + 1; p <= end; ++p) {
            if (p < text.size() && text.at(p).isLowSurrogate()) continue; // inside one character
            const QRectF r = caretRect(p);
            // Positions on the same line have y values within half a unit of each other; a larger
            // gap means the caret wrapped.
            if (qAbs(r.y() - line.y()) < 0.5) {
                // An end on the current line closes the piece at the end's caret x; a piece of
                // zero width is dropped.
                if (p == end && r.x() > left)
                    m_fragments.append(
                        {QRectF(left, line.y(), r.x() - left, line.height()), color, background});
                else
                    last = p;
                continue;
            }
            close(last);
            line = r;
            left = r.x();
            last = p;
            if (p == end) break; // the range ended at the break
        }
    }
    update();
}

void IssueUnderlay::paint(QPainter *painter) {
    painter->setPen(Qt::NoPen);
    // All backgrounds are drawn first, so that no mark's background covers a neighbouring mark's
    // underline.
    for (const Fragment &f : std::as_const(m_fragments))
        painter->fillRect(f.box, f.background);
    painter->setRenderHint(QPainter::Antialiasing);
    for (const Fragment &f : std::as_const(m_fragments))
        painter->fillRect(underlineOf(f), f.color);
}

void IssueUnderlay::spaceLines(qreal factor) {
    if (!m_editor) return;
    auto *handle = m_editor->property("textDocument").value<QQuickTextDocument *>();
    QTextDocument *doc = handle ? handle->textDocument() : nullptr;
    if (!doc) return;
    // The document counts as clean when it has no undo history. Only then are the stacks cleared
    // afterwards, so any text edits already made stay undoable.
    const bool wasClean = !doc->isUndoAvailable();
    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    // Proportional height is a percentage: a factor of 1.5 becomes 150.
    format.setLineHeight(factor * 100, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(format);
    // The spacing is not an edit the learner could undo.
    if (wasClean) doc->clearUndoRedoStacks();
}

} // namespace orvi
