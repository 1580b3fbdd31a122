#pragma once

#include <QColor>
#include <QObject>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace orvi {

// The daily-progress ring: a track circle and, over it, a clockwise arc from the top through
// progress x 2 pi in the brand sweep gradient. Both are stroked 12 wide with round ends on a
// circle of radius (shorter side - 12) / 2 around the centre.
class RingPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY trackColorChanged)
public:
    static constexpr qreal kStroke = 12;

    explicit RingPainter(QQuickItem *parent = nullptr);

    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    QColor trackColor() const { return m_trackColor; }
    void setTrackColor(const QColor &color);

    static qreal radiusFor(const QSizeF &size);
    void paint(QPainter *painter) override;

signals:
    void progressChanged();
    void trackColorChanged();

private:
    qreal m_progress = 0;
    QColor m_trackColor = Qt::lightGray;
};

// What the streak ring says: the fraction it fills, its two lines and its one accessible label.
class StreakRingModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int done READ done WRITE setDone NOTIFY changed)
    Q_PROPERTY(int goal READ goal WRITE setGoal NOTIFY changed)
    Q_PROPERTY(int streak READ streak WRITE setStreak NOTIFY changed)
    Q_PROPERTY(qreal progress READ progress NOTIFY changed)
    Q_PROPERTY(QString streakText READ streakText NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
public:
    using QObject::QObject;

    int done() const { return m_done; }
    void setDone(int done);
    int goal() const { return m_goal; }
    void setGoal(int goal);
    int streak() const { return m_streak; }
    void setStreak(int streak);

    // done / goal within 0 to 1; 0 without a goal.
    static qreal progressOf(int done, int goal);
    qreal progress() const { return progressOf(m_done, m_goal); }
    QString streakText() const;
    QString countText() const;
    QString label() const;

signals:
    void changed();

private:
    int m_done = 0;
    int m_goal = 0;
    int m_streak = 0;
};

} // namespace orvi
