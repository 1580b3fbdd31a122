#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace orvi {

// The issues' marking, painted under the text of a TextEdit (as its child, below its glyphs):
// per line that a range covers, a background and an underline of the range's colour. Rich-text
// underlines have no thickness of their own, and changing the document's formats from its own
// change signals would feed back; this reads the layout through positionToRectangle instead and
// never touches the text.
class IssueUnderlay : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *editor READ editor WRITE setEditor NOTIFY editorChanged)
    // [{start, end, color, background}] in text order, as the state gives them.
    Q_PROPERTY(QVariantList marks READ marks WRITE setMarks NOTIFY marksChanged)
    Q_PROPERTY(qreal thickness READ thickness WRITE setThickness NOTIFY thicknessChanged)
public:
    struct Fragment {
        QRectF box; // the words on one line, in the editor's coordinates
        QColor color;
        QColor background;
    };

    explicit IssueUnderlay(QQuickItem *parent = nullptr);

    QQuickItem *editor() const { return m_editor; }
    void setEditor(QQuickItem *editor);
    QVariantList marks() const { return m_marks; }
    void setMarks(const QVariantList &marks);
    qreal thickness() const { return m_thickness; }
    void setThickness(qreal thickness);

    // What the last layout pass found.
    const QList<Fragment> &fragments() const { return m_fragments; }
    // The underline of a fragment.
    QRectF underlineOf(const Fragment &f) const;

    // Spaces the editor's lines at `factor` times their natural height. The view calls it when it
    // has given the editor a whole new text (which drops the block formats) and at the start,
    // never from a change signal of the document.
    Q_INVOKABLE void spaceLines(qreal factor);

    void paint(QPainter *painter) override;

signals:
    void editorChanged();
    void marksChanged();
    void thicknessChanged();

protected:
    void updatePolish() override;

private slots:
    void relayout();

private:
    QRectF caretRect(int position) const;

    QPointer<QQuickItem> m_editor;
    QList<QMetaObject::Connection> m_connections;
    QVariantList m_marks;
    qreal m_thickness = 2.5;
    QList<Fragment> m_fragments;
};

} // namespace orvi
