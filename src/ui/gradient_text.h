#pragma once

#include <QFont>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace orvi {

// Text painted with the brand gradient (teal, deep teal, cyan) over its own bounds.
// GradientText.qml wraps it so assistive technology reads the plain text once.
class GradientText : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(GradientTextPainter)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(int horizontalAlignment READ horizontalAlignment WRITE setHorizontalAlignment NOTIFY
                   horizontalAlignmentChanged)
public:
    explicit GradientText(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    int horizontalAlignment() const { return m_alignment; }
    void setHorizontalAlignment(int alignment);

    void paint(QPainter *painter) override;

signals:
    void textChanged();
    void fontChanged();
    void horizontalAlignmentChanged();

private:
    void relayout();

    QString m_text;
    QFont m_font;
    int m_alignment = Qt::AlignLeft;
};

} // namespace orvi
