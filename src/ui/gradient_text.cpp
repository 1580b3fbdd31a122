/*
 * Paints one line of text filled with a fixed three-stop gradient instead of a flat colour, and
 * sizes itself to the text's font metrics.
 */
#include "gradient_text.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

namespace orvi {

GradientText::GradientText(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void GradientText::setText(const QString &text) {
    if (text == m_text) return;
    m_text = text;
    relayout();
    emit textChanged();
}

void GradientText::setFont(const QFont &font) {
    if (font == m_font) return;
    m_font = font;
    relayout();
    emit fontChanged();
}

void GradientText::setHorizontalAlignment(int alignment) {
    if (alignment == m_alignment) return;
    m_alignment = alignment;
    update();
    emit horizontalAlignmentChanged();
}

// Rounds advance and height up so the implicit size never cuts off a fractional pixel; only text
// and font changes call it, since alignment does not affect size.
void GradientText::relayout() {
    const QFontMetricsF metrics(m_font);
    setImplicitSize(std::ceil(metrics.horizontalAdvance(m_text)), std::ceil(metrics.height()));
    update();
}

void GradientText::paint(QPainter *painter) {
    const QFontMetricsF metrics(m_font);
    const qreal textWidth = metrics.horizontalAdvance(m_text);
    qreal x = 0;
    // Only the horizontal flags are read; left, or no flag, keeps x at 0. Centred text wider than
    // the item gets a negative x and overflows both sides equally.
    if (m_alignment & Qt::AlignHCenter)
        x = (width() - textWidth) / 2;
    else if (m_alignment & Qt::AlignRight)
        x = width() - textWidth;
    const QRectF bounds(x, 0, textWidth, metrics.height());
    // The gradient runs corner to corner over the text's own box, not the item, so it follows the
    // text wherever alignment puts it.
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
    gradient.setColorAt(0, QColor::fromRgba(0xFF14B8A6));
    gradient.setColorAt(0.5, QColor::fromRgba(0xFF0D9488));
    gradient.setColorAt(1, QColor::fromRgba(0xFF06B6D4));
    painter->setFont(m_font);
    // drawText fills glyphs with the pen, so the gradient goes on the pen's brush.
    painter->setPen(QPen(QBrush(gradient), 1));
    painter->drawText(bounds, Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

} // namespace orvi
