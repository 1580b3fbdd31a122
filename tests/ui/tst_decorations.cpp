/*
 * Tests the UI decorations: the streak ring's model and painter, the skeleton shimmer, the
 * confetti burst, and how reduced motion stills each one. Painters are checked two ways. Directly,
 * render() paints one frame into a transparent image and pixels are sampled at computed points.
 * Live, Scene builds a small QML scene in a real window where animations and timers run. Scene
 * turns any QML warning into a failure. ReducedMotion switches the Theme singleton for one scope
 * and always sets it back to false.
 */
#include "confetti_painter.h"
#include "qml_warnings.h"
#include "ring_painter.h"
#include "skeleton_painter.h"
#include "theme.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <cmath>
#include <memory>
#include <numbers>

// Links the statically built plugin so that "import Orvi.Ui" in the scene QML resolves.
Q_IMPORT_QML_PLUGIN(Orvi_UiPlugin)

using namespace orvi;
using namespace orvi::test;

namespace {

// One decoration in a real window, with every QML warning failing the test.
struct Scene {
    // Members are destroyed in reverse order: root, then window, then engine, then warnings. The
    // warning collector therefore outlives everything that could warn.
    QmlWarnings warnings;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    // body is plain QML appended after the QtQuick, Controls.Basic and Orvi.Ui imports. The root
    // item and the window both take the given size.
    explicit Scene(const QByteArray &body, QSize size = {400, 400}) {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls.Basic\nimport Orvi.Ui\n" + body,
                          QUrl(QStringLiteral("qrc:/decoration_test.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        // Prints why the component did not create a QQuickItem.
        if (!root) qWarning().noquote() << component.errorString();
        // Parenting to the content item makes the root draw in the window and receive mouse input.
        root->setParentItem(window.contentItem());
        root->setSize(size);
        window.resize(size);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    ~Scene() {
        // root is destroyed inside the destructor body, before the check. Warnings raised while it
        // tears down are therefore counted.
        root.reset();
        QmlWarnings::check(__FILE__, __LINE__);
    }
    template <typename T = QQuickItem> T *find(const QString &name) const {
        // findChild searches only descendants, so the root's own name is checked first. A wrong
        // type gives null through qobject_cast.
        return root->objectName() == name ? qobject_cast<T *>(root.get()) : root->findChild<T *>(name);
    }
};

// Scoped switch. It always restores false, not the earlier value.
struct ReducedMotion {
    explicit ReducedMotion(bool on) { Theme::instance()->setReducedMotion(on); }
    ~ReducedMotion() { Theme::instance()->setReducedMotion(false); }
};

// Item needs setSize and paint(QPainter*). Pixels left unpainted stay fully transparent, so alpha
// 0 means nothing was drawn there.
template <typename Item> QImage render(Item &item, QSize size) {
    item.setSize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    item.paint(&painter);
    return image;
}

// Every channel, alpha included, must be within the tolerance, which is 10 by default.
bool near(QRgb a, QRgb b, int tolerance = 10) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

QString hex(QRgb c) {
    return QString::number(c, 16);
}

// A point on the ring's circle, clockwise from the top by this fraction of a turn.
QPoint onRing(double fraction, double r = 60, double c = 66) {
    const double a = fraction * 2 * std::numbers::pi;
    // Example: fraction 0.25 gives an angle of pi/2, sin 1 and cos 0, so the point is (126, 66).
    // The defaults put the centre at 66, the middle of a 132 square.
    return QPoint(int(std::lround(c + r * std::sin(a))), int(std::lround(c - r * std::cos(a))));
}

} // namespace

class TestDecorations : public QObject {
    Q_OBJECT
private slots:
    // A goal of zero or below gives progress 0. Done above the goal caps progress at 1. The count
    // text always shows the raw numbers, even "5/0".
    void ringProgress_data() {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("goal");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("count");
        QTest::newRow("no goal") << 5 << 0 << 0.0 << "5/0";
        QTest::newRow("nothing done") << 0 << 20 << 0.0 << "0/20";
        QTest::newRow("a quarter") << 5 << 20 << 0.25 << "5/20";
        QTest::newRow("more than the goal") << 30 << 20 << 1.0 << "30/20";
        QTest::newRow("negative goal") << 3 << -4 << 0.0 << "3/-4";
    }
    void ringProgress() {
        QFETCH(int, done);
        QFETCH(int, goal);
        QFETCH(double, progress);
        QFETCH(QString, count);
        StreakRingModel ring;
        ring.setDone(done);
        ring.setGoal(goal);
        ring.setStreak(7);
        QCOMPARE(ring.progress(), progress);
        QCOMPARE(ring.countText(), count);
        QCOMPARE(ring.streakText(), QStringLiteral("🔥7"));
        // The label embeds done and goal as given, whatever their values.
        QCOMPARE(ring.label(),
                 QStringLiteral("Tiến độ hôm nay %1 trên %2 thẻ, chuỗi 7 ngày").arg(done).arg(goal));
    }

    void ringGeometry() {
        // Radius 60 in a 132 square leaves 6 pixels between the ring and the edge, half the
        // 12-wide track. A 200 by 132 box gives the same radius.
        QCOMPARE(RingPainter::radiusFor({132, 132}), 60.0);
        QCOMPARE(RingPainter::radiusFor({200, 132}), 60.0); // the shorter side

        RingPainter ring;
        const QRgb track = 0xFF808080;
        ring.setTrackColor(QColor::fromRgba(track));
        // No progress: the track alone, 12 wide on radius 60, nothing inside or outside it.
        QImage image = render(ring, {132, 132});
        for (double f : {0.0, 0.25, 0.5, 0.75})
            QVERIFY2(near(image.pixel(onRing(f)), track), qPrintable(hex(image.pixel(onRing(f)))));
        // At radius 50 and 70 the points lie 10 from the track's centre line, outside its 54 to 66
        // band, so they must stay empty.
        QCOMPARE(qAlpha(image.pixel(onRing(0.125, 50))), 0);
        QCOMPARE(qAlpha(image.pixel(66, 66)), 0);
        QCOMPARE(qAlpha(image.pixel(onRing(0.125, 70))), 0);

        // A quarter runs clockwise from the top: coloured on the right, track on the left.
        ring.setProgress(0.25);
        image = render(ring, {132, 132});
        // The wider tolerance of 40 only asks that the filled arc clearly differs from the grey
        // track.
        QVERIFY(!near(image.pixel(onRing(0.125)), track, 40));
        QVERIFY(near(image.pixel(onRing(0.5)), track));
        QVERIFY(near(image.pixel(onRing(0.875)), track));

        // The sweep starts at the top: teal, deep teal at a third of the turn, cyan at two thirds.
        ring.setProgress(1.0);
        image = render(ring, {132, 132});
        QVERIFY2(near(image.pixel(onRing(1.0 / 3)), 0xFF0D9488, 16),
                 qPrintable(hex(image.pixel(onRing(1.0 / 3)))));
        QVERIFY2(near(image.pixel(onRing(2.0 / 3)), 0xFF06B6D4, 16),
                 qPrintable(hex(image.pixel(onRing(2.0 / 3)))));
        // Just past the start of the sweep the expected teal is checked with a wider tolerance
        // than the other two stops.
        QVERIFY2(near(image.pixel(onRing(0.02)), 0xFF14B8A6, 24), qPrintable(hex(image.pixel(onRing(0.02)))));
    }

    // The painter starts below 0.5 and animates up to it. After done changes to 8, the animation
    // runs from the fraction already shown, so after 100 ms the value lies between 0.5 and 0.8.
    void ringAnimatesFromShownFraction() {
        Scene s("StreakRing { objectName: 'ring'; done: 5; goal: 10; streak: 3 }", {132, 132});
        auto *painter = s.find<RingPainter>("ringPainter");
        QVERIFY(painter->progress() < 0.5);
        QTRY_COMPARE(painter->progress(), 0.5);
        QQuickItem *ring = s.find("ring");
        // One label for the whole ring.
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(ring);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Tiến độ hôm nay 5 trên 10 thẻ, chuỗi 3 ngày"));
        // The count and streak texts are not exposed as separate accessible children.
        QCOMPARE(a->childCount(), 0);
        ring->setProperty("done", 8);
        QTest::qWait(100);
        const qreal midway = painter->progress();
        QVERIFY2(midway > 0.5 && midway < 0.8, qPrintable(QString::number(midway)));
        QTRY_COMPARE(painter->progress(), 0.8);
    }

    void reducedMotion() {
        // Declared before the Scene, so the scene is torn down first and the theme is reset
        // afterwards.
        ReducedMotion reduced(true);
        Scene s(R"(Item {
            StreakRing { objectName: 'ring'; done: 3; goal: 4 }
            SkeletonBox { objectName: 'box'; y: 200; width: 400; height: 64 }
            ConfettiBurst { objectName: 'burst'; anchors.fill: parent }
        })");
        // The ring stands at its final fraction at once.
        QCOMPARE(s.find<RingPainter>("ringPainter")->progress(), 0.75);
        // The placeholder is still.
        auto *box = s.find<ShimmerPainter>("box");
        QVERIFY(!box->shimmer());
        QTest::qWait(200);
        // Even after 200 ms the phase has not moved from 0.
        QCOMPARE(box->phase(), 0.0);
        // A burst never shows.
        auto *burst = s.find<ConfettiPainter>("burst");
        QSignalSpy bursts(burst, &ConfettiPainter::burst);
        // Setting fire under reduced motion must emit nothing, start nothing and create no pieces.
        burst->setFire(true);
        QTest::qWait(50);
        QCOMPARE(bursts.count(), 0);
        QVERIFY(!burst->running());
        QVERIFY(burst->particles().isEmpty());
    }

    void skeletonShimmers() {
        Scene s("SkeletonBox { objectName: 'box'; width: 400; height: 64 }", {400, 64});
        auto *box = s.find<ShimmerPainter>("box");
        QVERIFY(box->shimmer());
        QTRY_VERIFY(box->phase() > 0.05);
        const qreal first = box->phase();
        QTRY_VERIFY(box->phase() != first);
        // 1200 ms a sweep, over and over.
        QObject *clock = nullptr;
        // The shimmer's animation is found as the child with a duration property. If several have
        // one, the last wins.
        for (QObject *child : box->children())
            if (child->property("duration").isValid()) clock = child;
        QVERIFY(clock);
        QCOMPARE(clock->property("duration").toInt(), 1200);
        // -1 loops means the animation repeats without end.
        QCOMPARE(clock->property("loops").toInt(), -1);
        // Hidden, it rests.
        box->setVisible(false);
        // Checked straight after hiding, with no wait, so stopping must be immediate.
        QVERIFY(!clock->property("running").toBool());
    }

    void shimmerBand_data() {
        QTest::addColumn<double>("phase");
        QTest::addColumn<double>("highlightAt");
        QTest::newRow("start: left edge") << 0.0 << 0.0;
        QTest::newRow("half way: middle") << 0.5 << 200.0;
        QTest::newRow("end: right edge") << 1.0 << 400.0;
    }
    void shimmerBand() {
        QFETCH(double, phase);
        QFETCH(double, highlightAt);
        // The band spans one box width with its midpoint at phase times the width. Phase 0 gives
        // -200 to 200, so the highlight sits at x 0.
        const auto [from, to] = ShimmerPainter::band(phase, 400);
        QCOMPARE(to - from, 400.0); // the gradient spans one box width
        QCOMPARE((from + to) / 2, highlightAt);

        ShimmerPainter box;
        box.setRadius(0);
        box.setBase(QColor::fromRgba(0xFF000000));
        box.setHighlight(QColor::fromRgba(0xFFFFFFFF));
        box.setPhase(phase);
        const QImage image = render(box, {400, 64});
        // Clamped because a highlight at 400 falls one pixel past the image.
        const int x = std::clamp(int(highlightAt), 0, 399);
        QVERIFY2(qRed(image.pixel(x, 32)) > 240, qPrintable(hex(image.pixel(x, 32))));
        // Half a box away the band is back to the base colour.
        const int far = highlightAt < 200 ? 399 : 0;
        if (phase != 0.5) QVERIFY(qRed(image.pixel(far, 32)) < 20);
    }

    void confettiParticles() {
        // Each piece takes x, phase, speed, size and colour, in that order, from the source.
        QList<double> script{0.5, 0.25, 0.0, 0.9999, 0.41};
        int next = 0;
        const QList<ConfettiParticle> scripted =
            ConfettiPainter::makeParticles([&] { return script[next++ % script.size()]; });
        QCOMPARE(scripted.size(), 60);
        QCOMPARE(next, 300);
        const ConfettiParticle &p = scripted.first();
        QCOMPARE(p.x, 0.5);
        QCOMPARE(p.phase, std::numbers::pi / 2);
        QCOMPARE(p.speed, 0.6);
        QVERIFY(std::abs(p.size - 12) < 0.001);
        QCOMPARE(p.color.rgba(), 0xFF06B6D4);

        // From the system-seeded source: every value in its range, and all five colours in use.
        ConfettiPainter burst;
        // The fixed seed 7 makes the run repeatable. With it, all five colours appear among the 60
        // pieces.
        QRandomGenerator random(7);
        const QList<ConfettiParticle> made =
            ConfettiPainter::makeParticles([&] { return random.generateDouble(); });
        QSet<QRgb> colours;
        for (const ConfettiParticle &q : made) {
            QVERIFY(q.x >= 0 && q.x < 1);
            QVERIFY(q.phase >= 0 && q.phase < 2 * std::numbers::pi);
            QVERIFY(q.speed >= 0.6 && q.speed < 1.5);
            QVERIFY(q.size >= 5 && q.size < 12);
            colours.insert(q.color.rgba());
        }
        QCOMPARE(colours, (QSet<QRgb>{0xFF14B8A6, 0xFF0D9488, 0xFF06B6D4, 0xFF10B981, 0xFFF59E0B}));
    }

    void confettiPositions() {
        ConfettiParticle p;
        p.x = 0.25;
        p.phase = 1.0;
        p.speed = 1.5;
        p.size = 10;
        const QSizeF area(400, 800);
        // Together a tenth of the height above the top at the start, swaying by the phase.
        QPointF at = ConfettiPainter::position(p, 0, area);
        QCOMPARE(at.x(), 100 + 18 * std::sin(1.0));
        QCOMPARE(at.y(), -80.0);
        // At the end the fastest are 1.7 heights down.
        at = ConfettiPainter::position(p, 1, area);
        // Over the whole burst the sway angle advances by 6, so phase 1 becomes 7. y is speed
        // times 1.2 times the height, minus 80: 1.5 times 1.2 times 800 minus 80 = 1360, which is
        // 1.7 heights.
        QCOMPARE(at.x(), 100 + 18 * std::sin(7.0));
        QCOMPARE(at.y(), 1.5 * 1.2 * 800 - 80);
        QCOMPARE(at.y() / 800, 1.7);
        QCOMPARE(ConfettiPainter::turn(p, 0.5), 5.0);
    }

    void confettiPaintsWherePiecesAre() {
        ConfettiPainter burst;
        // Every piece alike: centre x 0.5, phase 0, speed 1, size 12, amber.
        const QList<double> script{0.5, 0, 0.4 / 0.9, 1.0, 0.9};
        int next = 0;
        burst.setUniform([&] { return script[next++ % script.size()]; });
        burst.setProgress(0.5);
        const auto blank = [] {
            QImage empty(400, 400, QImage::Format_ARGB32_Premultiplied);
            empty.fill(Qt::transparent);
            return empty;
        }();
        QCOMPARE(render(burst, {400, 400}), blank); // no burst yet

        burst.setFire(true);
        // Setting fire creates all 60 pieces at once, drawing 300 values from the uniform source.
        QCOMPARE(next, 300);
        // Pieces exist, but nothing is drawn until running is set.
        QCOMPARE(render(burst, {400, 400}), blank); // the clock is not running
        burst.setRunning(true);
        QImage image = render(burst, {400, 400});
        const QPointF at = ConfettiPainter::position(burst.particles().first(), 0.5, {400, 400});
        QCOMPARE(at, QPointF(200 + 18 * std::sin(3.0), 200));
        const QRgb piece = image.pixel(at.toPoint());
        QVERIFY2(near(piece, 0xFFF59E0B, 12), qPrintable(hex(piece)));
        QCOMPARE(qAlpha(image.pixel(20, 20)), 0);
        // 12 below the centre lies outside the piece, which is 12 wide and 6 high and turned by 4.
        QCOMPARE(qAlpha(image.pixel(int(at.x()), int(at.y()) + 12)), 0); // 12 wide, 6 high, turned by 4

        // Faded out at the end.
        burst.setProgress(1.0);
        // At progress 1 every piece is fully faded, so the frame matches the blank image exactly.
        QCOMPARE(render(burst, {400, 400}), blank);
    }

    // fire is bound to celebrate. Only a change from false to true starts a burst.
    void confettiBursts() {
        Scene s(R"(Item {
            property bool celebrate: false
            Button { objectName: 'under'; x: 150; y: 150; width: 100; height: 100; text: 'ok' }
            ConfettiBurst { objectName: 'burst'; anchors.fill: parent; fire: parent.celebrate }
        })");
        auto *burst = s.find<ConfettiPainter>("burst");
        QSignalSpy bursts(burst, &ConfettiPainter::burst);
        s.root->setProperty("celebrate", true);
        // The burst signal is emitted synchronously, within the property change.
        QCOMPARE(bursts.count(), 1);
        QTRY_VERIFY(burst->running());
        const QList<ConfettiParticle> first = burst->particles();
        QCOMPARE(first.size(), 60);

        // Taps reach the button under the confetti.
        QObject *button = s.find<QObject>("under");
        QSignalSpy clicks(button, SIGNAL(clicked()));
        // The click lands at the centre of the button under the full-size burst. It must still
        // reach the button, so the confetti takes no mouse input.
        QTest::mouseClick(&s.window, Qt::LeftButton, {}, QPoint(200, 200));
        QCOMPARE(clicks.count(), 1);

        // The burst draws while it runs, fading, and ends after 1600 ms.
        QTRY_VERIFY(burst->progress() > 0.2);
        // A 4000 ms timeout leaves room for the 1600 ms burst.
        QTRY_VERIFY_WITH_TIMEOUT(!burst->running(), 4000);
        // True again while true: nothing.
        s.root->setProperty("celebrate", true);
        QCOMPARE(bursts.count(), 1);
        // False then true: one more burst, the same pieces.
        s.root->setProperty("celebrate", false);
        // Firing again reuses the pieces made by the first burst. Their x and colour must match
        // one for one.
        s.root->setProperty("celebrate", true);
        QCOMPARE(bursts.count(), 2);
        QTRY_VERIFY(burst->running());
        QCOMPARE(burst->particles().size(), 60);
        for (int i = 0; i < 60; ++i) {
            QCOMPARE(burst->particles()[i].x, first[i].x);
            QCOMPARE(burst->particles()[i].color, first[i].color);
        }
    }

    void confettiTrueFromTheStartCelebratesNothing() {
        // fire is true from creation, so there is no change from false to true and nothing starts.
        Scene s("ConfettiBurst { objectName: 'burst'; anchors.fill: parent; fire: true }");
        auto *burst = s.find<ConfettiPainter>("burst");
        QTest::qWait(50);
        QVERIFY(!burst->running());
        QVERIFY(burst->particles().isEmpty());
    }
};

QTEST_MAIN(TestDecorations)
#include "tst_decorations.moc"
