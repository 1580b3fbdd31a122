// The region selection overlay on a real X display: how a selection ends, and the window's life
// around the event that ends it.
#include "overlay_region_capturer.h"
#include "task_helpers.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace orvi;
using namespace orvi::test;

namespace {

QWindow *overlay() {
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (w->objectName() == u"regionOverlay" && w->isVisible()) return w;
    return nullptr;
}

// The overlay, shown and grabbing; nothing when it did not come.
QWindow *shownOverlay() {
    QWindow *w = nullptr;
    if (!QTest::qWaitFor([&] { return (w = overlay()) && w->isExposed(); }, 10000)) return nullptr;
    return w;
}

} // namespace

class TestRegionOverlay : public QObject {
    Q_OBJECT
private slots:
    // Every way of ending without a region gives no result and no file; the window goes only
    // after the event that ended it has been handled (a right click still has its context-menu
    // event to deliver: deleted inside the handler, the window took the application with it).
    void cancels_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("right click") << "right";
        QTest::newRow("right click while dragging") << "drag-right";
        QTest::newRow("plain click") << "click";
    }
    void cancels() {
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString path = dir.filePath("ra_zididov_1.png");
        OverlayRegionCapturer capturer;
        auto outcome = start(capturer.captureTo(path));
        QPointer<QWindow> window = shownOverlay();
        QVERIFY(window);

        if (how == "escape") {
            // Sent as is: QTest's key clicks run the event loop after the event.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(window.data(), &escape);
        } else if (how == "right") {
            QTest::mousePress(window.data(), Qt::RightButton, {}, QPoint(300, 300));
        } else if (how == "drag-right") {
            QTest::mousePress(window.data(), Qt::LeftButton, {}, QPoint(100, 100));
            QTest::mouseMove(window.data(), QPoint(200, 160));
            QTest::mousePress(window.data(), Qt::RightButton, Qt::NoModifier, QPoint(200, 160));
        } else {
            QTest::mouseClick(window.data(), Qt::LeftButton, {}, QPoint(300, 300));
        }
        // The event has been handled in full, and the window is still there to have handled it.
        QVERIFY(window);
        QTRY_VERIFY(outcome->done);
        QVERIFY(!outcome->error);
        QCOMPARE(outcome->value, std::optional<bool>(false));
        QTRY_VERIFY(!window);
        QVERIFY(!QFileInfo::exists(path));
    }

    // After a cancel the next capture shows the overlay again and a drag selects.
    void selectsAfterACancel() {
        QTemporaryDir dir;
        OverlayRegionCapturer capturer;
        auto cancelled = start(capturer.captureTo(dir.filePath("a.png")));
        QWindow *window = shownOverlay();
        QVERIFY(window);
        QTest::mousePress(window, Qt::RightButton, {}, QPoint(10, 10));
        QTRY_VERIFY(cancelled->done);

        const QString path = dir.filePath("b.png");
        auto selected = start(capturer.captureTo(path));
        window = shownOverlay();
        QVERIFY(window);
        QTest::mousePress(window, Qt::LeftButton, {}, QPoint(60, 60));
        QTest::mouseMove(window, QPoint(200, 150));
        QTest::mouseMove(window, QPoint(360, 260));
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(360, 260));
        QTRY_VERIFY(selected->done);
        QVERIFY(!selected->error);
        QCOMPARE(selected->value, std::optional<bool>(true));
        QCOMPARE(QImage(path).size() / window->devicePixelRatio(), QSize(300, 200));
    }

    // The instruction sits near the top, and keeps out of the selection wherever it is dragged.
    void instructionKeepsOutOfTheSelection_data() {
        QTest::addColumn<QRectF>("selection");
        QTest::newRow("none") << QRectF();
        QTest::newRow("low on the screen") << QRectF(100, 400, 500, 200);
        QTest::newRow("over the top band") << QRectF(300, 10, 600, 120);
        QTest::newRow("dragged up over it") << QRectF(QPointF(900, 300), QPointF(400, 0));
        QTest::newRow("top to bottom, centre") << QRectF(500, 0, 300, 800);
        QTest::newRow("top to bottom, left") << QRectF(0, 0, 500, 800);
    }
    void instructionKeepsOutOfTheSelection() {
        QFETCH(QRectF, selection);
        QCOMPARE(OverlayRegionCapturer::instruction(),
                 QStringLiteral("Kéo để chọn vùng cần dịch · Esc để huỷ"));
        const QSizeF screen(1280, 800), label(360, 40);
        const QRectF at = OverlayRegionCapturer::instructionRect(screen, label, selection);
        QCOMPARE(at.size(), label);
        QVERIFY(QRectF(QPointF(0, 0), screen).contains(at));
        QVERIFY(!at.intersects(selection.normalized()));
        if (selection.isEmpty()) QCOMPARE(at.center().x(), screen.width() / 2);
    }
};

QTEST_MAIN(TestRegionOverlay)
#include "tst_region_overlay.moc"
