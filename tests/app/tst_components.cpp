/*
 * Checks the app's QML components by writing a small page into a temporary directory, showing it
 * through ViewFixture at a fixed window size, and looking up items by objectName. The tests
 * inspect properties, geometry mapped into scene coordinates, accessibility interfaces, and pixels
 * of grabbed window images. Mouse, key and touch input come from QTest. init resets the Theme to
 * reduced motion and the light palette before every test function, so changes settle at once;
 * tests that need the animated path or the dark theme change it themselves. BoxShadow output is
 * compared with a Gaussian model and with renderBoxShadow.
 */
#include "box_shadow.h"
#include "theme.h"
#include "view_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QFile>
#include <QFontInfo>
#include <QPointingDevice>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace orvi;
using namespace orvi::test;

namespace {
// Writes a small QML page and returns its URL.
QString page(QTemporaryDir &dir, const QByteArray &body) {
    // The file is always named Page.qml, so each test uses its own QTemporaryDir for its page.
    const QString path = dir.filePath("Page.qml");
    QFile file(path);
    // On failure to open, the URL is empty.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    // The imports are prepended, so each body starts with its root item.
    file.write("import QtQuick\nimport QtQuick.Layouts\nimport Orvi.Ui\nimport Orvi.App\n" + body);
    return QUrl::fromLocalFile(path).toString();
}

// Maps the card's origin into the scene, and also the point where its y alone would place it
// through the parent. The difference is the vertical translation. A card lifted by 2 gives -2, and
// a resting card gives 0.
qreal liftOf(QQuickItem *card) {
    // The card's Translate transform, read through its y.
    const QPointF origin = card->mapToScene(QPointF(0, 0));
    return origin.y() - card->parentItem()->mapToScene(QPointF(0, card->y())).y();
}

QRectF sceneRect(QQuickItem *item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Rounds to whole pixels, as QTest's mouse functions take a QPoint.
QPoint scenePoint(QQuickItem *item, QPointF local) {
    return item->mapToScene(local).toPoint();
}

// The border grouped property of the card's inner "box" item, read as an object so its width and
// color can be queried.
QObject *borderOf(QQuickItem *card) {
    return ViewFixture::findIn<QQuickItem>(card, "box")->property("border").value<QObject *>();
}

// The brand teal at 12% opacity. The tests compare it with the shadow colour through rgba(), so
// both sides go through the same 8-bit rounding.
QColor glowColour() {
    QColor c = QColor::fromRgba(0xFF14B8A6);
    c.setAlphaF(0.12f);
    return c;
}

// How strongly a pixel departs from grey: colour emoji are saturated, boxes and outlines are not.
int saturation(QRgb p) {
    // For example, a grey pixel (128, 128, 128) scores 0, and pure red (255, 0, 0) scores 255.
    return std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)});
}

// The bounding box of the pixels in `area` that satisfy `hit`.
template <typename F> QRect pixelsWhere(const QImage &image, QRect area, F hit) {
    // Starts as a null rect. Uniting with each hit pixel grows it, so a search with no hits
    // returns a null rect of width 0.
    QRect box;
    // Clipping keeps every pixel() call inside the image.
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (hit(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

// The standard normal tail: the share of a Gaussian beyond d standard deviations.
double tail(double d) {
    // For example, tail(0) is 0.5 and tail(1) is about 0.159.
    return 0.5 * std::erfc(d / std::sqrt(2.0));
}

// Moves the pointer there; a move to where the pointer already is would not be delivered.
void pointTo(QWindow &window, QPoint p) {
    // Stepping one pixel away first makes the second move a real change, so hover handlers see it
    // even when the pointer was already at p.
    QTest::mouseMove(&window, p + QPoint(1, 1));
    QTest::mouseMove(&window, p);
}

QPointingDevice *touchScreen() {
    // Created once and shared by every test that sends touch events.
    static QPointingDevice *device = QTest::createTouchDevice();
    return device;
}
} // namespace

class TestComponents : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before any test.
    void initTestCase() {
        // A touch stays a touch: no mouse made from it moves the hover away from where a test put it.
        QCoreApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents, false);
    }

    // Runs before every test function and every data row, so each one starts from the same theme.
    void init() {
        Theme::instance()->setReducedMotion(true); // settle at once; the animated path has its own test
        Theme::instance()->setDark(false, false);
    }

    // A card reacts exactly when it has onTap: lift, glow, border, hand pointer, the tap itself.
    void appCardReactsOnlyWithOnTap() {
        QTemporaryDir dir;
        ViewFixture f;
        // The page holds four cards: a plain one, a tappable one, a selected tappable one, and
        // "late", which gains and loses a tap handler during the test.
        QVERIFY(f.show(page(dir, R"(Item {
            AppCard { objectName: "plain"; x: 20; y: 40; width: 200; height: 100 }
            AppCard { objectName: "tappable"; x: 260; y: 40; width: 200; height: 100
                      property int taps: 0; onTap: function() { taps++ } }
            AppCard { objectName: "selected"; x: 20; y: 200; width: 200; height: 100; selected: true
                      onTap: function() {} }
            AppCard { objectName: "late"; x: 260; y: 200; width: 200; height: 100 }
        })"),
                       500, 400));
        auto *plain = f.find("plain");
        auto *tappable = f.find("tappable");
        auto *selected = f.find("selected");
        auto *late = f.find("late");
        auto *restingShadow = ViewFixture::findIn<BoxShadow>(plain, "shadow");
        auto *shadow = ViewFixture::findIn<BoxShadow>(tappable, "shadow");

        // The pointer over a plain card: nothing changes, not even the pointer's shape.
        pointTo(f.window, scenePoint(tappable, {100, 50}));
        QTRY_COMPARE(f.window.cursor().shape(), Qt::PointingHandCursor); // the probe: hover is seen here
        // Once the cursor turns back to an arrow, the hover over the plain card has been
        // processed, so the checks that follow see the settled state.
        QTest::mouseMove(&f.window, scenePoint(plain, {100, 50}));
        QTRY_COMPARE(f.window.cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!plain->property("lifted").toBool());
        QCOMPARE(liftOf(plain), 0.0);
        // These resting shadow values are the same ones the tappable card must return to once the
        // pointer leaves it.
        QCOMPARE(restingShadow->color().rgba(), 0x14282859u);
        QCOMPARE(restingShadow->offsetY(), 6.0);
        QCOMPARE(restingShadow->blur(), 24.0);
        QCOMPARE(borderOf(plain)->property("width").toReal(), 1.0);
        QCOMPARE(borderOf(plain)->property("color").value<QColor>().alphaF(), 0.4f);
        // A click on a plain card must not start a ripple.
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, scenePoint(plain, {100, 50}));
        QCOMPARE(ViewFixture::findIn<QQuickItem>(plain, "ripple")->opacity(), 0.0);

        // Over a tappable one: lifted by 2, the brand glow, a stronger border, the hand.
        QTest::mouseMove(&f.window, scenePoint(tappable, {100, 50}));
        QTRY_VERIFY(tappable->property("lifted").toBool());
        // Negative means the card moved up by 2 while its layout y stayed the same.
        QCOMPARE(liftOf(tappable), -2.0);
        QCOMPARE(shadow->color().rgba(), glowColour().rgba());
        QCOMPARE(shadow->offsetY(), 10.0);
        QCOMPARE(shadow->blur(), 30.0);
        QCOMPARE(borderOf(tappable)->property("color").value<QColor>().alphaF(), 0.8f);
        QCOMPARE(f.window.cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, scenePoint(tappable, {100, 50}));
        QTRY_COMPARE(tappable->property("taps").toInt(), 1);

        // The bottom-right corner lies outside every card, so no card stays hovered.
        QTest::mouseMove(&f.window, QPoint(490, 390));
        QTRY_VERIFY(!tappable->property("lifted").toBool());
        QCOMPARE(liftOf(tappable), 0.0);
        QCOMPARE(shadow->color().rgba(), 0x14282859u);
        QCOMPARE(shadow->offsetY(), 6.0);

        // Selected: the primary 1.5 border, lifted or not.
        for (bool over : {false, true}) {
            if (over) QTest::mouseMove(&f.window, scenePoint(selected, {100, 50}));
            QTRY_COMPARE(selected->property("lifted").toBool(), over);
            QCOMPARE(borderOf(selected)->property("width").toReal(), 1.5);
            QCOMPARE(borderOf(selected)->property("color").value<QColor>(), QColor::fromRgba(0xFF14B8A6));
        }

        // Connecting the tap is all it takes; taking it away makes the card plain again.
        QVERIFY(!late->property("tappable").toBool());
        QVERIFY(!late->activeFocusOnTab());
        // A JavaScript function made by the page's engine, as a QML handler would be, assigned
        // through the property system.
        QJSValue tap = f.engine.evaluate(QStringLiteral("(function() {})"));
        late->setProperty("onTap", QVariant::fromValue(tap));
        QVERIFY(late->property("tappable").toBool());
        QVERIFY(late->activeFocusOnTab());
        QTest::mouseMove(&f.window, scenePoint(late, {100, 50}));
        QTRY_VERIFY(late->property("lifted").toBool());
        // A null value removes the handler. The lift must drop at once, without waiting for a
        // pointer move.
        late->setProperty("onTap", QVariant::fromValue(QJSValue(QJSValue::NullValue)));
        QVERIFY(!late->property("lifted").toBool());
        // A one-pixel move delivers a fresh hover event, so the cursor shape is updated from the
        // card's new state.
        QTest::mouseMove(&f.window, scenePoint(late, {101, 51}));
        QTRY_COMPARE(f.window.cursor().shape(), Qt::ArrowCursor);
    }

    // The lift, the border and every part of the shadow move over 150 ms, or at once with reduced motion.
    void appCardLiftAnimates_data() {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("animated") << false;
        QTest::newRow("reduced motion") << true;
    }
    void appCardLiftAnimates() {
        QFETCH(bool, reduced);
        // Overrides init's setting so that the "animated" row runs the real transitions.
        Theme::instance()->setReducedMotion(reduced);
        QTemporaryDir dir;
        ViewFixture f;
        QVERIFY(f.show(page(dir, R"(Item {
            AppCard { objectName: "card"; x: 40; y: 40; width: 200; height: 100; onTap: function() {} }
        })"),
                       300, 200));
        auto *card = f.find("card");
        auto *shadow = ViewFixture::findIn<BoxShadow>(card, "shadow");
        QObject *border = borderOf(card);
        QList<qreal> blurs, offsets, lifts, borderAlphas, glowAlphas;
        // Each shadow change records every animated value at that moment. With reduced motion only
        // the end values should appear; otherwise some intermediate values must appear as well.
        connect(shadow, &BoxShadow::shadowChanged, this, [&] {
            blurs << shadow->blur();
            offsets << shadow->offsetY();
            glowAlphas << shadow->color().alphaF();
            lifts << liftOf(card);
            borderAlphas << border->property("color").value<QColor>().alphaF();
        });
        pointTo(f.window, scenePoint(card, {100, 50}));
        QTRY_COMPARE(shadow->blur(), 30.0);
        QTRY_COMPARE(shadow->offsetY(), 10.0);
        QTRY_COMPARE(liftOf(card), -2.0);
        QTRY_COMPARE(border->property("color").value<QColor>().alphaF(), 0.8f);

        // True when some recorded value lies strictly between the two ends, with a 0.01 margin so
        // rounding at the ends does not count. For example, a blur of 27 between 24 and 30 counts,
        // but 24.005 does not.
        auto between = [](const QList<qreal> &values, qreal a, qreal b) {
            return std::any_of(values.begin(), values.end(), [&](qreal v) {
                return v > std::min(a, b) + 0.01 && v < std::max(a, b) - 0.01;
            });
        };
        QCOMPARE(between(blurs, 24, 30), !reduced);
        QCOMPARE(between(offsets, 6, 10), !reduced);
        QCOMPARE(between(lifts, 0, -2), !reduced);
        QCOMPARE(between(borderAlphas, 0.4, 0.8), !reduced);
        // The glow alpha animates from the resting shadow's alpha to the glow's 0.12.
        QCOMPARE(between(glowAlphas, 0x14 / 255.0, 0.12), !reduced);
    }

    // The ripple starts where the card is pressed and stays inside the rounded shape and its border.
    void appCardRipple_data() {
        QTest::addColumn<QPointF>("press");
        QTest::newRow("near the top-left corner") << QPointF(24, 24);
        QTest::newRow("right of the middle") << QPointF(200, 70);
    }
    void appCardRipple() {
        QFETCH(QPointF, press);
        QTemporaryDir dir;
        ViewFixture f;
        // An opaque page colour gives the grabbed images a known background under the card's
        // rounded corners.
        QVERIFY(f.show(page(dir, R"(Rectangle { color: "#F6F6FB"
            AppCard { objectName: "card"; x: 40; y: 40; width: 240; height: 140; onTap: function() {} }
        })"),
                       320, 240));
        auto *card = f.find("card");
        auto *ripple = ViewFixture::findIn<QQuickItem>(card, "ripple");
        // Under the pointer before and while pressed, so that only the ripple tells the pictures apart.
        pointTo(f.window, scenePoint(card, press));
        QTRY_VERIFY(card->property("lifted").toBool());
        // Grabbed while lifted but not pressed, so the only difference from the held picture is
        // the ripple.
        const QImage before = f.window.grabWindow();
        QTest::mousePress(&f.window, Qt::LeftButton, {}, scenePoint(card, press));
        QTRY_VERIFY(card->property("pressed").toBool());
        // The ripple's centre, mapped back into card coordinates, must be exactly the press point.
        QCOMPARE(ripple->mapToItem(card, ripple->property("center").toPointF()), press);
        // Waits until the ripple is fully shown before grabbing the held picture.
        QTRY_COMPARE(ripple->opacity(), 1.0);
        const QImage held = f.window.grabWindow();
        QTest::mouseRelease(&f.window, Qt::LeftButton, {}, scenePoint(card, press));
        QTRY_COMPARE(ripple->opacity(), 0.0);

        // Tinted under the pointer and across the card...
        for (QPointF inside : {press, QPointF(120, 120), QPointF(230, 10)})
            QVERIFY2(qGray(held.pixel(scenePoint(card, inside))) <
                         qGray(before.pixel(scenePoint(card, inside))),
                     qPrintable(QStringLiteral("not tinted at %1,%2").arg(inside.x()).arg(inside.y())));
        // ...but not in the corner wedges outside the 18 radius, nor on the border line.
        for (QPointF corner : {QPointF(2, 2), QPointF(237, 2), QPointF(2, 137), QPointF(237, 137)})
            QCOMPARE(QColor(held.pixel(scenePoint(card, corner))),
                     QColor(before.pixel(scenePoint(card, corner))));
        // Column and row 0, and column 239 and row 139 of the 240×140 card, are the one-pixel
        // border. The ripple must not paint over it.
        for (QPointF edge : {QPointF(120, 0), QPointF(0, 70), QPointF(239, 70), QPointF(120, 139)})
            QCOMPARE(QColor(held.pixel(scenePoint(card, edge))),
                     QColor(before.pixel(scenePoint(card, edge))));
    }

    // A tappable card is a button in the Tab chain; a plain one is not.
    void appCardByKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void appCardByKeyboard() {
        QFETCH(int, key);
        QTemporaryDir dir;
        ViewFixture f;
        QVERIFY(f.show(page(dir, R"(Column {
            spacing: 10
            AppCard { objectName: "first"; width: 200; height: 60; accessibleName: "apple"
                      property int taps: 0; onTap: function() { taps++ } }
            AppCard { objectName: "plain"; width: 200; height: 60 }
            AppCard { objectName: "second"; width: 200; height: 60; accessibleName: "Lớp 10A"
                      property int taps: 0; onTap: function() { taps++ } }
        })"),
                       300, 240));
        auto *first = f.find("first");
        auto *second = f.find("second");
        // The first Tab reaches the first tappable card, and its focus ring must show.
        QTest::keyClick(&f.window, Qt::Key_Tab);
        QTRY_VERIFY(first->hasActiveFocus());
        QVERIFY(ViewFixture::findIn<QQuickItem>(first, "focusRing")->isVisible());
        QTest::keyClick(&f.window, Qt::Key_Tab);
        QTRY_VERIFY(second->hasActiveFocus()); // the plain card is skipped
        // Each of the three keys must activate the focused card once and leave the other card
        // alone.
        QTest::keyClick(&f.window, Qt::Key(key));
        QTRY_COMPARE(second->property("taps").toInt(), 1);
        QCOMPARE(first->property("taps").toInt(), 0);

        // The tappable card presents itself as a focusable button named after accessibleName. The
        // press action runs the same tap handler.
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(first);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("apple"));
        QVERIFY(button->state().focusable);
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(first->property("taps").toInt(), 1);
        // A plain card is not exposed as a button.
        QAccessibleInterface *plain = QAccessible::queryAccessibleInterface(f.find("plain"));
        QVERIFY(plain->role() != QAccessible::Button);
    }

    // The three insets callers use, and a size that follows the content.
    void appCardInsets_data() {
        QTest::addColumn<QByteArray>("insets");
        QTest::addColumn<int>("across");
        QTest::addColumn<int>("down");
        // An empty string sets no inset, so this row checks the default of 16.
        QTest::newRow("16 every side") << QByteArray("") << 16 << 16;
        QTest::newRow("24 every side") << QByteArray("inset: 24") << 24 << 24;
        QTest::newRow("16 across, 12 down")
            << QByteArray("horizontalInset: 16; verticalInset: 12") << 16 << 12;
    }
    void appCardInsets() {
        QFETCH(QByteArray, insets);
        QFETCH(int, across);
        QFETCH(int, down);
        QTemporaryDir dir;
        ViewFixture f;
        // The card sits at the page origin, so the child's scene position equals the insets. For
        // example, with inset 24 the card's implicit size is 148×78 and the child starts at (24,
        // 24).
        QVERIFY(f.show(page(dir, "Item { AppCard { objectName: \"card\"; " + insets +
                                     "\n Rectangle { objectName: \"child\"; width: 100; height: 30 } } }"),
                       300, 200));
        auto *card = f.find("card");
        QCOMPARE(card->implicitWidth(), 100.0 + 2 * across);
        QCOMPARE(card->implicitHeight(), 30.0 + 2 * down);
        const QRectF child = sceneRect(f.find("child"));
        QCOMPARE(child.topLeft(), QPointF(across, down));
    }

    // The blur radius is a Gaussian's 2σ, and the item holds the whole fall-off.
    void boxShadowIsAGaussian_data() {
        QTest::addColumn<qreal>("blur");
        QTest::addColumn<qreal>("offset");
        QTest::newRow("resting card") << 24.0 << 0.0;
        QTest::newRow("brand glow") << 30.0 << 10.0;
    }
    void boxShadowIsAGaussian() {
        QFETCH(qreal, blur);
        QFETCH(qreal, offset);
        QTemporaryDir dir;
        ViewFixture f;
        // The box spans 120 to 360 on both axes. The shadow item grows past it by its own extent
        // on each side.
        QVERIFY(f.show(page(dir, QStringLiteral(R"(Rectangle { color: "white"
            Item { id: box; x: 120; y: 120; width: 240; height: 240 }
            BoxShadow { objectName: "shadow"; anchors.fill: box; anchors.margins: -extent
                        color: "black"; radius: 0; blur: %1; offsetY: %2 }
        })")
                                     .arg(blur)
                                     .arg(offset)
                                     .toUtf8()),
                       480, 500));
        auto *shadow = f.find("shadow");
        // The test treats blur as 2σ, so a blur of 24 gives σ = 12, and a blur of 30 gives σ = 15.
        const qreal sigma = blur / 2;
        // The item must reach 3σ past the box plus the offset. That is 36 for the resting card,
        // and 45 + 10 = 55 for the glow.
        QVERIFY(shadow->property("extent").toReal() >= 3 * sigma + offset);
        const QImage shot = f.window.grabWindow();
        // Black drawn over white, so darkness equals the shadow's coverage: grey 255 is 0 and grey
        // 0 is 1.
        auto alphaAt = [&](int x, int y) { return 1.0 - qGray(shot.pixel(x, y)) / 255.0; };

        // Across the right edge (x = 360) and the bottom edge (moved down by the offset): the
        // coverage of a straight edge under a Gaussian, sampled at pixel centres.
        const int bottom = 360 + int(offset);
        // Samples at -σ, 0, σ and 2σ from the edge. Positive d is outside the box.
        for (int d : {-int(sigma), 0, int(sigma), int(2 * sigma)}) {
            // Pixel centres are half a pixel further out. For σ = 12 and d = 0 this gives
            // tail(0.042) ≈ 0.483; for d = 12 it gives tail(1.042) ≈ 0.149. A deviation of up to
            // 0.03 is allowed.
            const double expected = tail((d + 0.5) / sigma);
            QVERIFY2(std::abs(alphaAt(360 + d, 240) - expected) < 0.03,
                     qPrintable(QStringLiteral("right edge %1: %2, want %3")
                                    .arg(d)
                                    .arg(alphaAt(360 + d, 240))
                                    .arg(expected)));
            QVERIFY2(std::abs(alphaAt(240, bottom + d) - expected) < 0.03,
                     qPrintable(QStringLiteral("bottom edge %1: %2, want %3")
                                    .arg(d)
                                    .arg(alphaAt(240, bottom + d))
                                    .arg(expected)));
        }
        // Nothing is cut off: the last ring of the item is already clear.
        const QRect item = sceneRect(shadow).toAlignedRect();
        // Below 2/255 means less than two grey levels of shadow on the item's outer row or column.
        QVERIFY(alphaAt(item.right(), 240) < 2.0 / 255);
        QVERIFY(alphaAt(240, item.bottom()) < 2.0 / 255);
        QVERIFY(alphaAt(240, item.top()) < 2.0 / 255);
    }

    // A card's shadow is drawn in stretched pieces of a small one (or whole, when the box is too
    // small for that); either way it is the shadow of the whole box, without seams, also after the
    // box grows or shrinks across that line while it is on screen.
    void boxShadowPiecesMakeTheWholeShadow_data() {
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("then");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("blur");
        QTest::addColumn<qreal>("offset");
        // The rows cross between the pieced and whole drawing in both directions. They also cover
        // a negative offset, and a pair of sizes that stay the same.
        QTest::newRow("resting card, then too small")
            << QSize(330, 190) << QSize(60, 40) << 18.0 << 24.0 << 6.0;
        QTest::newRow("brand glow, wide and low, then larger")
            << QSize(400, 130) << QSize(460, 240) << 18.0 << 30.0 << 10.0;
        QTest::newRow("shadow cast upwards") << QSize(200, 200) << QSize(200, 200) << 8.0 << 12.0 << -4.0;
        QTest::newRow("round button, whole, then large")
            << QSize(76, 76) << QSize(330, 190) << 38.0 << 30.0 << 10.0;
        QTest::newRow("narrow, whole") << QSize(60, 300) << QSize(60, 300) << 18.0 << 24.0 << 6.0;
    }
    void boxShadowPiecesMakeTheWholeShadow() {
        QFETCH(QSize, box);
        QFETCH(QSize, then);
        QFETCH(qreal, radius);
        QFETCH(qreal, blur);
        QFETCH(qreal, offset);
        QTemporaryDir dir;
        ViewFixture f;
        QVERIFY(f.show(page(dir, QStringLiteral(R"(Rectangle { color: "white"
            Item { id: box; objectName: "box"; x: 80; y: 80; width: %1; height: %2 }
            BoxShadow { objectName: "shadow"; anchors.fill: box; anchors.margins: -extent
                        color: "#a0000000"; radius: %3; blur: %4; offsetY: %5 }
        })")
                                     .arg(box.width())
                                     .arg(box.height())
                                     .arg(radius)
                                     .arg(blur)
                                     .arg(offset)
                                     .toUtf8()),
                       std::max(box.width(), then.width()) + 160,
                       std::max(box.height(), then.height()) + 160));
        // The extent is read once and reused for the second size.
        const int e = int(f.find("shadow")->property("extent").toReal());
        for (const QSize size : {box, then}) {
            // The resize happens while the window is shown, so the second size tests the update
            // path and not a fresh item.
            f.find("box")->setSize(size);
            const QImage shot = f.window.grabWindow();
            // The reference image covers the box plus the extent on every side. The box sits at
            // (e, e + offset) in it, as it does in the shadow item.
            const QSize image = size + QSize(2 * e, 2 * e);
            const QImage whole = renderBoxShadow(image, QRectF(e, e + offset, size.width(), size.height()),
                                                 radius, blur / 2, QColor::fromRgba(0xa0000000));
            // The scene position that matches the reference image's top-left corner: the box's 80
            // minus the extent.
            const QPoint origin(80 - e, 80 - e);
            int worst = 0;
            QPoint worstAt;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    // Parts of the reference image outside the window cannot be compared and are
                    // skipped.
                    if (!shot.rect().contains(origin + QPoint(x, y))) continue;
                    // A black shadow of alpha a over white reads as grey 255 − a. For example,
                    // alpha 160 gives grey 95.
                    const int want = 255 - qAlpha(whole.pixel(x, y)); // black over white
                    const int got = qGray(shot.pixel(origin + QPoint(x, y)));
                    if (std::abs(got - want) > worst) {
                        worst = std::abs(got - want);
                        worstAt = QPoint(x, y);
                    }
                }
            // Pieces, seams and the resized shape must all stay within two grey levels of the
            // whole shadow.
            QVERIFY2(worst <= 2, qPrintable(QStringLiteral("%1×%2: off by %3 at %4,%5")
                                                .arg(size.width())
                                                .arg(size.height())
                                                .arg(worst)
                                                .arg(worstAt.x())
                                                .arg(worstAt.y())));
        }
    }

    void gradeButtons() {
        QTemporaryDir dir;
        ViewFixture f;
        QVERIFY(f.show(page(dir, R"(RowLayout { width: 400
            GradeButton { objectName: "withHint"; label: "Khó"; hint: "1 ngày" }
            GradeButton { objectName: "bare"; label: "Dễ" }
        })"),
                       400, 100));
        auto *withHint = f.find("withHint");
        auto *bare = f.find("bare");
        // The hint is joined to the label with a comma in the accessible name. The bare button
        // reads only its label and hides its hint text.
        QCOMPARE(QAccessible::queryAccessibleInterface(withHint)->text(QAccessible::Name),
                 QStringLiteral("Khó, 1 ngày"));
        QCOMPARE(QAccessible::queryAccessibleInterface(bare)->text(QAccessible::Name), QStringLiteral("Dễ"));
        QVERIFY(!ViewFixture::findIn<QQuickItem>(bare, "hintText")->isVisible());
        QVERIFY(qAbs(withHint->width() - bare->width()) <= 1); // equal shares of the row
        QVERIFY(bare->height() >= 56);

        // One line, or the label over its hint, sits in the middle of the button.
        const qreal middle = sceneRect(bare).center().y();
        QVERIFY(qAbs(sceneRect(ViewFixture::findIn<QQuickItem>(bare, "labelText")).center().y() - middle) <=
                1);
        const QRectF label = sceneRect(ViewFixture::findIn<QQuickItem>(withHint, "labelText"));
        const QRectF hint = sceneRect(ViewFixture::findIn<QQuickItem>(withHint, "hintText"));
        // With a hint, the label sits above the hint, and the pair is centred as one block.
        QVERIFY(hint.top() >= label.bottom());
        QVERIFY(qAbs((label.top() + hint.bottom()) / 2 - sceneRect(withHint).center().y()) <= 1);
    }

    // Mixed buttons in a row share one middle line, and each label is in the middle of its button.
    void buttonsLineUp() {
        QTemporaryDir dir;
        ViewFixture f;
        QVERIFY(f.show(page(dir, R"(Column {
            Flow {
                objectName: "row"; width: 700; spacing: 8
                FilledButton { text: "Lưu" }
                AppButton { kind: "tonal"; text: "Tông"; iconName: "refresh" }
                AppButton { kind: "outlined"; text: "Viền" }
                AppButton { kind: "text"; text: "Chữ" }
                IconButton { iconName: "mic"; tip: "Nói" }
            }
            FilledButton { objectName: "wideFilled"; width: 400; text: "Đăng nhập" }
            AppButton { objectName: "wideOutlined"; kind: "outlined"; width: 400; text: "Bỏ qua" }
        })"),
                       720, 300));
        const auto buttons = f.find("row")->childItems();
        // All five buttons in the flow are expected on one row of the 700-wide Flow.
        QCOMPARE(buttons.size(), 5);
        for (QQuickItem *button : buttons) {
            QCOMPARE(sceneRect(button).center().y(), sceneRect(buttons.first()).center().y());
            // Only buttons with a "label" item have their text checked; the others are compared by
            // their own centre alone.
            if (auto *label = ViewFixture::findIn<QQuickItem>(button, "label"))
                QVERIFY(qAbs(sceneRect(label).center().y() - sceneRect(button).center().y()) <= 1);
        }
        QCOMPARE(buttons[0]->height(), 48.0); // filled
        QCOMPARE(buttons[2]->height(), 48.0); // outlined
        // When a button is stretched to 400, the label must stay in its middle on both axes.
        for (const char *name : {"wideFilled", "wideOutlined"}) {
            auto *button = f.find(name);
            const QRectF label = sceneRect(ViewFixture::findIn<QQuickItem>(button, "label"));
            QVERIFY2(qAbs(label.center().x() - sceneRect(button).center().x()) <= 1, name);
            QVERIFY2(qAbs(label.center().y() - sceneRect(button).center().y()) <= 1, name);
        }
    }

    // While busy the filled button shows only a white arc spinner of about 20, readable in both themes.
    void busyButtonShowsASpinner_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void busyButtonShowsASpinner() {
        QFETCH(bool, dark);
        // Each row sets its own palette after init's light default.
        Theme::instance()->setDark(dark, false);
        QTemporaryDir dir;
        ViewFixture f;
        QVERIFY(f.show(page(dir, R"(Item {
            FilledButton { objectName: "button"; x: 20; y: 20; width: 300; text: "Đăng nhập"; busy: true; enabled: false }
        })"),
                       340, 100));
        auto *button = f.find("button");
        auto *label = ViewFixture::findIn<QQuickItem>(button, "label");
        auto *spinner = ViewFixture::findIn<QQuickItem>(button, "busySpinner");
        QVERIFY(label && spinner);
        // While busy, the label is hidden and the spinner replaces it.
        QVERIFY(!label->isVisible());
        QVERIFY(spinner->isVisible());
        QCOMPARE(spinner->property("stroke").toReal(), 2.5);
        QCOMPARE(spinner->property("color").value<QColor>(), QColor(Qt::white));
        const QRectF area = sceneRect(spinner);
        QVERIFY(qAbs(area.center().x() - sceneRect(button).center().x()) <= 1);
        const QImage shot = f.window.grabWindow();
        // Counts near-white pixels in the spinner's area grown by 2 on each side, so antialiased
        // edges are included.
        const QRect white = pixelsWhere(shot, area.toAlignedRect().adjusted(-2, -2, 2, 2), [](QRgb p) {
            return qRed(p) > 235 && qGreen(p) > 235 && qBlue(p) > 235;
        });
        // An arc of three quarters spans most of the 20 px box, not a dot.
        QVERIFY2(white.width() >= 14 && white.height() >= 14,
                 qPrintable(QStringLiteral("white area %1x%2").arg(white.width()).arg(white.height())));
        // No more than the 20 px box plus a pixel of spread per side, which rules out a larger
        // white shape.
        QVERIFY(white.width() <= 22 && white.height() <= 22);
    }

    // Without a set height, an empty state asks for its content plus 32 on every side.
    void emptyStateSizesItself_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("last");
        QTest::newRow("no action") << QByteArray(
                                          "EmptyState { iconName: \"menu_book\"; title: \"Chưa có từ\"")
                                   << "emptyMessage";
        QTest::newRow("with action") << QByteArray("ErrorView { title: \"Mất kết nối\"") << "retryButton";
    }
    void emptyStateSizesItself() {
        QFETCH(QByteArray, type);
        QFETCH(QString, last);
        QTemporaryDir dir;
        ViewFixture f;
        // Each row's string leaves its element open; the shared tail adds the message and closes
        // it, then adds a 10-high item below.
        QVERIFY(f.show(
            page(dir, "Item { ColumnLayout { width: 360; spacing: 0\n " + type +
                          "; objectName: \"state\"; Layout.fillWidth: true; message: \"Không tải được sổ "
                          "từ. Kiểm tra mạng rồi thử lại sau vài phút nhé.\" }\n"
                          " Rectangle { objectName: \"below\"; Layout.fillWidth: true; height: 10 } } }"),
            360, 600));
        auto *state = f.find("state");
        // Waits because the last item, such as the retry button, may appear after the first frame.
        QTRY_VERIFY(f.find(last));
        // Taller than 136, which is more than the 64 of padding alone, so the content counts
        // towards the height.
        QVERIFY(state->height() > 64 + 72);
        QCOMPARE(state->height(), state->implicitHeight());
        const QRectF box = sceneRect(state);
        // The next layout item starts exactly at the state's bottom, so the content does not spill
        // over it.
        QCOMPARE(sceneRect(f.find("below")).top(), box.bottom()); // nothing overflows into the next item
        QCOMPARE(sceneRect(f.find("emptyBadge")).top(), box.top() + 32);
        QTRY_COMPARE(sceneRect(f.find(last)).bottom(), box.bottom() - 32);
        // The message wraps within the 360 width less 32 on each side, so at most 296.
        QVERIFY(sceneRect(f.find("emptyMessage")).width() <= 360 - 64);
        QCOMPARE(f.find(last)->isVisible(), true);
        QCOMPARE(f.find("emptyAction")->isVisible(), last == u"retryButton");
    }

    void emptyAndErrorStates() {
        QTemporaryDir dir;
        ViewFixture f;
        QVERIFY(f.show(page(dir, R"(Item {
            EmptyState { objectName: "empty"; width: 300; height: 300; iconName: "menu_book"; title: "Chưa có từ"; message: "Thêm từ đầu tiên." }
            ErrorView { objectName: "error"; x: 320; width: 300; height: 300; message: "Không tải được."; property int retries: 0; onRetry: retries++ }
        })"),
                       640, 320));
        auto *empty = f.find("empty");
        QVERIFY(!ViewFixture::findIn<QQuickItem>(empty, "emptyAction")->isVisible());
        QCOMPARE(ViewFixture::findIn<QQuickItem>(empty, "emptyMessage")->property("text").toString(),
                 QStringLiteral("Thêm từ đầu tiên."));

        auto *error = f.find("error");
        QCOMPARE(ViewFixture::findIn<QQuickItem>(error, "emptyTitle")->property("text").toString(),
                 QStringLiteral("Mất kết nối"));
        // The retry button may be created after the first frame, so the test waits for it before
        // using it.
        QTRY_VERIFY(ViewFixture::findIn<QQuickItem>(error, "retryButton"));
        auto *retry = ViewFixture::findIn<QQuickItem>(error, "retryButton");
        QCOMPARE(retry->property("text").toString(), QStringLiteral("Thử lại"));
        // A click 10 pixels inside the button's top-left must reach the onRetry handler once.
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, retry->mapToScene(QPointF(10, 10)).toPoint());
        QTRY_COMPARE(error->property("retries").toInt(), 1);
    }

    // The eight brand roles, in Be Vietnam Pro, with no letter spacing the table does not give.
    void typeScale_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<qreal>("spacing");
        QTest::newRow("displaySmall") << "displaySmall" << 32 << 800 << -0.5;
        QTest::newRow("headlineMedium") << "headlineMedium" << 26 << 700 << 0.0;
        QTest::newRow("titleLarge") << "titleLarge" << 20 << 700 << 0.0;
        QTest::newRow("titleMedium") << "titleMedium" << 16 << 600 << 0.0;
        QTest::newRow("bodyLarge") << "bodyLarge" << 16 << 400 << 0.0;
        QTest::newRow("bodyMedium") << "bodyMedium" << 14 << 400 << 0.0;
        QTest::newRow("labelLarge") << "labelLarge" << 14 << 600 << 0.0;
        QTest::newRow("labelSmall") << "labelSmall" << 11 << 500 << 0.3;
    }
    void typeScale() {
        QFETCH(QString, role);
        QFETCH(int, size);
        QFETCH(int, weight);
        QFETCH(qreal, spacing);
        ViewFixture f; // loads the bundled faces
        const QFont font = Theme::instance()->type()->value(role).value<QFont>();
        QCOMPARE(font.pixelSize(), size);
        QCOMPARE(int(font.weight()), weight);
        QVERIFY(qAbs(font.letterSpacing() - spacing) <= 1.0 / 64); // kept in 26.6 fixed point
        // QFontInfo reports the family actually used, so a silent fallback to another face would
        // fail here.
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("Be Vietnam Pro"));
    }

    // Reading text: 1.45 times the size from line to line.
    void readingLineHeight_data() {
        QTest::addColumn<bool>("large");
        QTest::addColumn<qreal>("line");
        QTest::newRow("bodyMedium") << false << 20.0; // 14 × 1.45, to the pixel
        QTest::newRow("bodyLarge") << true << 23.0;   // 16 × 1.45
    }
    void readingLineHeight() {
        QFETCH(bool, large);
        QFETCH(qreal, line);
        QTemporaryDir dir;
        ViewFixture f;
        QVERIFY(f.show(page(dir, QStringLiteral(R"(Column {
            ReadingText { objectName: "one"; large: %1; text: "Một dòng" }
            ReadingText { objectName: "three"; large: %1; width: 120; text: "Ba dòng chữ đọc ở đây cho đủ ba dòng" }
        })")
                                     .arg(large ? "true" : "false")
                                     .toUtf8()),
                       300, 200));
        // A single line must be rounded to a whole pixel.
        QCOMPARE(f.find("one")->height(), line);
        QCOMPARE(f.find("three")->property("lineCount").toInt(), 3);
        // Three lines must be exactly three rounded lines. For bodyMedium that is 60, not 3 × 20.3
        // ≈ 61.
        QCOMPARE(f.find("three")->height(), 3 * line);
    }

    void gradientHeader_data() {
        QTest::addColumn<int>("topInset");
        QTest::newRow("no safe area") << 0;
        QTest::newRow("safe area 30") << 30;
    }
    void gradientHeader() {
        QFETCH(int, topInset);
        QTemporaryDir dir;
        ViewFixture f;
        QVERIFY(f.show(page(dir, QStringLiteral(R"(Rectangle { color: "#F6F6FB"
            GradientHeader { objectName: "header"; width: 400; topInset: %1; title: "Sổ từ"; subtitle: "12 từ đã lưu" }
        })")
                                     .arg(topInset)
                                     .toUtf8()),
                       400, 300));
        auto *header = f.find("header");
        const QRectF title = sceneRect(f.find("headerTitle"));
        const QRectF subtitle = sceneRect(f.find("headerSubtitle"));
        // The title sits 20 in and 24 below the inset. For example, with an inset of 30 its
        // top-left is (20, 54).
        QCOMPARE(title.topLeft(), QPointF(20, 24 + topInset));
        QCOMPARE(subtitle.top(), title.bottom() + 4);
        QCOMPARE(subtitle.left(), 20.0);
        // The header ends 24 below the subtitle, so its height follows the text and the inset.
        QCOMPARE(header->height(), subtitle.bottom() + 24);
        QCOMPARE(QAccessible::queryAccessibleInterface(header)->role(), QAccessible::Heading);
        QCOMPARE(QAccessible::queryAccessibleInterface(header)->text(QAccessible::Name),
                 QStringLiteral("Sổ từ"));

        const QImage shot = f.window.grabWindow();
        const int h = int(header->height());
        // Close when the summed channel differences stay under 24.
        auto near = [](QRgb p, QRgb want) {
            return qAbs(qRed(p) - qRed(want)) + qAbs(qGreen(p) - qGreen(want)) +
                       qAbs(qBlue(p) - qBlue(want)) <
                   24;
        };
        QVERIFY(near(shot.pixel(1, 1), 0xFF14B8A6));       // teal at the top-left, a square corner
        QVERIFY(!near(shot.pixel(398, 1), 0xFFF6F6FB));    // the top-right corner is square too
        QVERIFY(near(shot.pixel(392, h - 8), 0xFF0D9488)); // deep teal toward the bottom-right
        QVERIFY(near(shot.pixel(1, h - 2), 0xFFF6F6FB));   // the rounded bottom corners show the page
        QVERIFY(near(shot.pixel(398, h - 2), 0xFFF6F6FB));
    }

    // The word shows the brand gradient from teal to cyan, and is announced once.
    void gradientText() {
        QTemporaryDir dir;
        ViewFixture f;
        // Solid block characters give a large filled area, so the gradient can be sampled at the
        // ends of the word.
        QVERIFY(f.show(page(dir, R"(Rectangle { color: "white"
            GradientText { objectName: "word"; x: 10; y: 10; text: "██████████"; font.pixelSize: 40 }
        })"),
                       600, 100));
        auto *word = f.find("word");
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(word);
        QCOMPARE(iface->role(), QAccessible::StaticText);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("██████████"));
        // Read once as one static text, with no separate child for each glyph.
        QCOMPARE(iface->childCount(), 0);

        const QImage shot = f.window.grabWindow();
        // Pixels noticeably darker than the white page are the painted glyphs.
        const QRect painted =
            pixelsWhere(shot, sceneRect(word).toAlignedRect(), [](QRgb p) { return qGray(p) < 200; });
        QVERIFY(painted.width() > 200);
        // Sampling 2 pixels in from each corner avoids the antialiased glyph edges.
        const QRgb start = shot.pixel(painted.left() + 2, painted.top() + 2);
        const QRgb end = shot.pixel(painted.right() - 2, painted.bottom() - 2);
        auto distance = [](QRgb p, QRgb q) {
            return qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        };
        QVERIFY2(distance(start, 0xFF14B8A6) < 30, qPrintable(QColor(start).name()));
        QVERIFY2(distance(end, 0xFF06B6D4) < 30, qPrintable(QColor(end).name()));
        const QRgb middle = shot.pixel(painted.center());
        // The middle of the word is allowed a wider tolerance of 40.
        QVERIFY2(distance(middle, 0xFF0D9488) < 40, qPrintable(QColor(middle).name()));
    }

    // A section title with 8 above and below; a spinner in primary, stroke 3, in the middle of its area.
    void sectionHeaderAndLoadingView() {
        QTemporaryDir dir;
        ViewFixture f;
        QVERIFY(f.show(page(dir, R"(Rectangle { color: "white"
            Column {
                SectionHeader { objectName: "heading"; title: "Các nghĩa" }
                Rectangle { objectName: "next"; width: 10; height: 10 }
            }
            LoadingView { objectName: "loading"; x: 100; y: 60; width: 300; height: 200 }
        })"),
                       420, 280));
        auto *heading = f.find("heading");
        QCOMPARE(heading->property("font").value<QFont>(),
                 Theme::instance()->type()->value("titleMedium").value<QFont>());
        QCOMPARE(heading->property("topPadding").toReal(), 8.0);
        // The Column starts at 0, so the next item's top is the header's height: its content plus
        // 8 above and 8 below.
        QCOMPARE(sceneRect(f.find("next")).top(), heading->property("contentHeight").toReal() + 16);
        QCOMPARE(QAccessible::queryAccessibleInterface(heading)->role(), QAccessible::Heading);

        auto *spinner = f.find("loadingSpinner");
        QCOMPARE(spinner->property("stroke").toReal(), 3.0);
        QCOMPARE(spinner->property("color").value<QColor>(), QColor::fromRgba(0xFF14B8A6));
        const QImage shot = f.window.grabWindow();
        const QRect ring = pixelsWhere(shot, sceneRect(f.find("loading")).toAlignedRect(),
                                       [](QRgb p) { return qGreen(p) > qRed(p) + 60; });
        QVERIFY(ring.width() >= 24);
        // The arc leaves a quarter open, which moves its box by at most a few pixels.
        QVERIFY(qAbs(ring.center().x() - 250) <= 3);
        QVERIFY(qAbs(ring.center().y() - 160) <= 3);
        QVERIFY(sceneRect(spinner).center() == QPointF(250, 160));
    }

    void controlsByKeyboardAndNotices() {
        QTemporaryDir dir;
        ViewFixture f;
        QVERIFY(f.show(page(dir, R"(Item {
            Column {
                Chip { objectName: "chip"; text: "Nghe"; filter: true }
                IconButton { objectName: "mic"; iconName: "mic"; tip: "Nói" }
                ExpandableCard { objectName: "more"; width: 300; title: "Thêm"; Text { text: "chi tiết" } }
            }
            SnackbarHost { objectName: "notices" }
        })"),
                       400, 400));
        auto *chip = f.find("chip");
        chip->forceActiveFocus();
        // Space on the focused filter chip must toggle it to checked.
        QTest::keyClick(&f.window, Qt::Key_Space);
        QTRY_VERIFY(chip->property("checked").toBool());
        QCOMPARE(QAccessible::queryAccessibleInterface(f.find("mic"))->text(QAccessible::Name),
                 QStringLiteral("Nói"));

        auto *more = f.find("more");
        QVERIFY(!more->property("expanded").toBool());
        QTest::keyClick(&f.window, Qt::Key_Tab); // to the icon button
        QTest::keyClick(&f.window, Qt::Key_Tab); // to the card's title row
        // Space on the title row must expand the card.
        QTest::keyClick(&f.window, Qt::Key_Space);
        QTRY_VERIFY(more->property("expanded").toBool());

        auto *host = f.find("notices");
        // The second argument is 150; the check below expects the notice to hide on its own within
        // QTRY's wait.
        QMetaObject::invokeMethod(host, "show", Q_ARG(QVariant, QStringLiteral("Đã lưu.")),
                                  Q_ARG(QVariant, 150));
        auto *notice = ViewFixture::findIn<QQuickItem>(host, "snackbar");
        QVERIFY(notice->isVisible());
        QTRY_VERIFY(!notice->isVisible()); // gone once its time is up
    }

    // A field that hides its text reads out as its name and a mask, whatever was typed; a plain
    // field keeps Qt's own reading.
    void hiddenFieldsReadAsMasks() {
        QTemporaryDir dir;
        ViewFixture f;
        QVERIFY(f.show(page(dir, R"(Column {
            FilledTextField { objectName: "password"; width: 300; label: "Mật khẩu"; echoMode: TextInput.Password }
            FilledTextField { objectName: "silent"; width: 300; label: "Mã"; echoMode: TextInput.NoEcho }
            FilledTextField { objectName: "plain"; width: 300; label: "Email" }
        })"),
                       400, 400));
        const QString typed = QStringLiteral("pw-42ab");
        // One bullet, U+2022, for each typed character, so 7 here.
        const QString mask(typed.size(), QChar(0x2022));
        // For each field: what should be typed, and what must be read out. A password field reads
        // as a mask, NoEcho reads as nothing, and a plain field reads the typed text.
        const struct {
            const char *field;
            QString label;
            QString reads;
        } rows[] = {{"password", QStringLiteral("Mật khẩu"), mask},
                    {"silent", QStringLiteral("Mã"), QString()},
                    {"plain", QStringLiteral("Email"), typed}};
        for (const auto &row : rows) {
            QQuickItem *field = f.find(row.field);
            field->forceActiveFocus();
            // Sent key by key; the typed text is ASCII, so toLatin1 keeps every character.
            for (QChar c : typed)
                QTest::keyClick(&f.window, c.toLatin1());
            QCOMPARE(field->property("text").toString(), typed);

            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(field);
            QVERIFY(iface);
            QCOMPARE(iface->role(), QAccessible::EditableText);
            QCOMPARE(iface->text(QAccessible::Value), row.reads);
            QAccessibleTextInterface *text = iface->textInterface();
            QVERIFY(text);
            QCOMPARE(text->characterCount(), row.reads.size());
            QCOMPARE(text->text(0, text->characterCount()), row.reads);
            QVERIFY(iface->state().focused);
            // Still in the tree: its parent lists it.
            QVERIFY(iface->parent());
            QVERIFY(iface->parent()->indexOfChild(iface) >= 0);
            // A plain field keeps Qt's own reading, so the mask-only checks below are skipped for
            // it.
            if (row.reads == typed) continue;
            QVERIFY(iface->state().passwordEdit);
            QCOMPARE(iface->text(QAccessible::Name), row.label);
            // The caret reports the full typed length, 7, even though the text read out is the
            // mask or empty.
            QCOMPARE(text->cursorPosition(), typed.size());
            int start = -1, end = -1;
            // Asking for the word around offset 2 must not bring back any of the typed text.
            QVERIFY(!text->textAtOffset(2, QAccessible::WordBoundary, &start, &end).contains(u"42"));
        }
    }

    void errorCard() {
        // Dark is set on purpose, to show that the card's background does not follow the theme.
        Theme::instance()->setDark(true, false);
        ViewFixture f;
        // The card is loaded straight from the app's resources, with no wrapper page.
        QVERIFY(f.show("qrc:/qt/qml/Orvi/App/ErrorCard.qml", 400, 300));
        f.root->setProperty("details", QStringLiteral("TypeError: boom"));
        QCOMPARE(f.root->property("color").value<QColor>(), QColor::fromRgba(0xFFFFFBFB));
        const QImage shot = f.window.grabWindow();
        QCOMPARE(QColor(shot.pixel(5, 5)), QColor::fromRgba(0xFFFFFBFB)); // fixed, even in the dark theme

        // Icon, 12, title, 8, details, 8, hint; the whole block in the middle.
        const QRectF icon = sceneRect(f.find("errorIcon"));
        const QRectF title = sceneRect(f.find("errorTitle"));
        const QRectF details = sceneRect(f.find("errorDetails"));
        const QRectF hint = sceneRect(f.find("errorHint"));
        QCOMPARE(icon.size(), QSizeF(40, 40));
        QCOMPARE(title.top() - icon.bottom(), 12.0);
        QCOMPARE(details.top() - title.bottom(), 8.0);
        QCOMPARE(hint.top() - details.bottom(), 8.0);
        // The whole block is centred in the 300-high window, so around 150, and the icon in the
        // 400-wide window, so at 200.
        QVERIFY(qAbs((icon.top() + hint.bottom()) / 2 - 150) <= 1);
        QCOMPARE(icon.center().x(), 200.0);
    }

    // The gallery, light and dark, compact and wide, as one picture of the whole page each.
    void galleryRenders_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::newRow("light compact") << false << 420;
        QTest::newRow("light wide") << false << 1100;
        QTest::newRow("dark compact") << true << 420;
        QTest::newRow("dark wide") << true << 1100;
    }
    void galleryRenders() {
        QFETCH(bool, dark);
        QFETCH(int, width);
        Theme::instance()->setDark(dark, false);
        ViewFixture f;
        QVERIFY(f.show("qrc:/qt/qml/Orvi/App/Gallery.qml", width, 800));
        // The window is resized to the whole page height, rounded up, so one grab holds every
        // section.
        const int height = int(std::ceil(f.root->property("pageHeight").toReal()));
        f.resize(width, height);
        QTRY_COMPARE(f.window.height(), height);

        // Every section is on the page, none overlaps another, the gaps are even.
        const QStringList sections{"section_header",     "section_cards",     "section_empty",
                                   "section_errorView",  "section_errorCard", "section_loading",
                                   "section_navigation", "section_fields",    "section_buttons",
                                   "section_grades",     "section_chips",     "section_choices",
                                   "section_type",       "section_notice"};
        QList<QRectF> boxes;
        // Each section must lie inside the page, and each is checked against every section placed
        // before it for overlap.
        for (const QString &name : sections) {
            auto *section = f.find(name);
            QVERIFY2(section, qPrintable(name));
            const QRectF box = sceneRect(section);
            QVERIFY2(QRectF(0, 0, width, height).contains(box), qPrintable(name));
            for (const QRectF &other : boxes)
                QVERIFY2(!box.intersects(other), qPrintable(name));
            boxes << box;
        }
        int columns = 0;
        // Finds one column, then counts every sibling named galleryColumn under its parent.
        for (QQuickItem *column :
             ViewFixture::findIn<QQuickItem>(f.root.get(), "galleryColumn")->parentItem()->childItems()) {
            if (column->objectName() != u"galleryColumn") continue;
            ++columns;
            QList<QQuickItem *> cells;
            for (QQuickItem *cell : column->childItems())
                if (cell->inherits("QQuickLoader")) cells << cell;
            QVERIFY(cells.size() >= 6);
            QCOMPARE(cells.first()->y(), 0.0);
            for (qsizetype i = 1; i < cells.size(); ++i)
                QCOMPARE(cells[i]->y() - (cells[i - 1]->y() + cells[i - 1]->height()), 20.0);
        }
        // A width of 840 or more gives two columns, so 1100 gives 2 and 420 gives 1.
        QCOMPARE(columns, width >= 840 ? 2 : 1);

        // The notice floats inside its own section, not over the states.
        const QRectF notice = sceneRect(f.find("snackbar"));
        QVERIFY(f.find("snackbar")->isVisible());
        QVERIFY(sceneRect(f.find("section_notice")).contains(notice));

        // Text is set in the bundled face.
        auto *title = f.find("headerTitle");
        QCOMPARE(QFontInfo(title->property("font").value<QFont>()).family(),
                 QStringLiteral("Be Vietnam Pro"));

        // A hovered card lifts and a pressed one ripples, for the picture.
        auto *hoverCard = f.find("hoverCard");
        auto *pressCard = f.find("pressCard");
        // Hovers one card and keeps a touch held on another, so the saved picture shows both
        // states.
        pointTo(f.window, scenePoint(hoverCard, {hoverCard->width() / 2, 20}));
        QTRY_VERIFY(hoverCard->property("lifted").toBool());
        const QPoint touch = scenePoint(pressCard, {pressCard->width() * 0.3, pressCard->height() * 0.6});
        // A touch, not a mouse press, so the pointer can stay hovering the first card.
        // initTestCase stops mouse events from being made out of this touch.
        QTest::touchEvent(&f.window, touchScreen()).press(0, touch);
        QTRY_VERIFY(pressCard->property("pressed").toBool());

        const QImage shot = f.window.grabWindow();
        QCOMPARE(shot.height(), height);
        // The page background in the bottom-right corner shows which theme rendered.
        QCOMPARE(QColor(shot.pixel(width - 3, height - 3)).rgb(),
                 QColor::fromRgba(dark ? 0xFF0B0B14 : 0xFFF6F6FB).rgb());
        // The emoji are drawn in colour, not as empty boxes.
        const QRect emoji = sceneRect(f.find("emojiLine")).toAlignedRect();
        // Strongly saturated pixels across more than half the emoji line mean a colour emoji font
        // drew them.
        const QRect coloured = pixelsWhere(shot, emoji, [](QRgb p) { return saturation(p) > 120; });
        QVERIFY2(coloured.width() > emoji.width() / 2, "no colour emoji font");

        // When ORVI_GALLERY names a directory, each picture is saved there. Widths under 600 are
        // named compact.
        const QString dir = qEnvironmentVariable("ORVI_GALLERY");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QVERIFY(shot.save(QStringLiteral("%1/gallery_%2_%3.png")
                                  .arg(dir, dark ? "dark" : "light", width < 600 ? "compact" : "wide")));
        }
        // Lifts the touch, so the card is released before the next row.
        QTest::touchEvent(&f.window, touchScreen()).release(0, touch);
        QTRY_VERIFY(!pressCard->property("pressed").toBool());
    }
};

QTEST_MAIN(TestComponents)
#include "tst_components.moc"
