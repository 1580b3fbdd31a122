#include "theme.h"
#include "view_fixture.h"

#include <QAccessible>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace orvi;
using namespace orvi::test;

namespace {
// Writes a small QML page and returns its URL.
QString page(QTemporaryDir &dir, const QByteArray &body) {
    const QString path = dir.filePath("Page.qml");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    file.write("import QtQuick\nimport QtQuick.Layouts\nimport Orvi.Ui\nimport Orvi.App\n" + body);
    return QUrl::fromLocalFile(path).toString();
}

qreal liftOf(QQuickItem *card) {
    // The card's Translate transform, read through its y.
    const QPointF origin = card->mapToScene(QPointF(0, 0));
    return origin.y() - card->y();
}

int distinctColours(const QImage &image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}
} // namespace

class TestComponents : public QObject {
    Q_OBJECT
private slots:
    void init() {
        Theme::instance()->setReducedMotion(true); // settle at once; the animated path has its own test
        Theme::instance()->setDark(false);
    }

    void appCardLiftsOnlyWhenTappable() {
        QTemporaryDir dir;
        ViewFixture f;
        QVERIFY(f.show(page(dir, R"(Item {
            AppCard { objectName: "plain"; x: 20; y: 40; width: 200; height: 100 }
            AppCard { objectName: "tappable"; x: 260; y: 40; width: 200; height: 100; tappable: true
                      property int taps: 0; onTapped: taps++ }
            AppCard { objectName: "selected"; x: 20; y: 200; width: 200; height: 100; tappable: true; selected: true }
        })"),
                       500, 400));
        auto *plain = f.find("plain");
        auto *tappable = f.find("tappable");
        auto *selected = f.find("selected");

        QTest::mouseMove(&f.window, QPoint(100, 90));
        QTRY_VERIFY(!plain->property("hovered").toBool());
        QCOMPARE(liftOf(plain), 0.0);
        QCOMPARE(ViewFixture::findIn<QQuickItem>(plain, "box")
                     ->property("border")
                     .value<QObject *>()
                     ->property("width")
                     .toReal(),
                 1.0);
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, QPoint(100, 90));
        QCOMPARE(plain->cursor().shape(), Qt::ArrowCursor);

        QTest::mouseMove(&f.window, QPoint(340, 90));
        QTRY_VERIFY(tappable->property("lifted").toBool());
        QTRY_COMPARE(liftOf(tappable), -2.0);
        auto *shadow = ViewFixture::findIn<QQuickItem>(tappable, "shadow");
        QCOMPARE(shadow->property("color").value<QColor>().rgb(), QColor::fromRgba(0xFF14B8A6).rgb());
        QCOMPARE(shadow->property("offsetY").toReal(), 10.0);
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, QPoint(340, 90));
        QTRY_COMPARE(tappable->property("taps").toInt(), 1);

        QTest::mouseMove(&f.window, QPoint(480, 380));
        QTRY_VERIFY(!tappable->property("lifted").toBool());
        QCOMPARE(liftOf(tappable), 0.0); // immediate with reduced motion

        auto *box = ViewFixture::findIn<QQuickItem>(selected, "box");
        auto border = [&] { return box->property("border").value<QObject *>(); };
        QCOMPARE(border()->property("width").toReal(), 1.5);
        QCOMPARE(border()->property("color").value<QColor>(), QColor::fromRgba(0xFF14B8A6));
        QTest::mouseMove(&f.window, QPoint(100, 250));
        QTRY_VERIFY(selected->property("lifted").toBool());
        QCOMPARE(border()->property("width").toReal(), 1.5);
        QCOMPARE(border()->property("color").value<QColor>(), QColor::fromRgba(0xFF14B8A6));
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
        QTRY_VERIFY(ViewFixture::findIn<QQuickItem>(error, "retryButton"));
        auto *retry = ViewFixture::findIn<QQuickItem>(error, "retryButton");
        QCOMPARE(retry->property("text").toString(), QStringLiteral("Thử lại"));
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, retry->mapToScene(QPointF(10, 10)).toPoint());
        QTRY_COMPARE(error->property("retries").toInt(), 1);
    }

    void gradeButtonNames() {
        QTemporaryDir dir;
        ViewFixture f;
        QVERIFY(f.show(page(dir, R"(RowLayout { width: 400
            GradeButton { objectName: "withHint"; label: "Khó"; hint: "1 ngày" }
            GradeButton { objectName: "bare"; label: "Dễ" }
        })"),
                       400, 100));
        auto *withHint = f.find("withHint");
        auto *bare = f.find("bare");
        QCOMPARE(QAccessible::queryAccessibleInterface(withHint)->text(QAccessible::Name),
                 QStringLiteral("Khó, 1 ngày"));
        QCOMPARE(QAccessible::queryAccessibleInterface(bare)->text(QAccessible::Name), QStringLiteral("Dễ"));
        QVERIFY(!ViewFixture::findIn<QQuickItem>(bare, "hintText")->isVisible());
        QVERIFY(qAbs(withHint->width() - bare->width()) <= 1); // equal shares of the row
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
        QTest::keyClick(&f.window, Qt::Key_Space);
        QTRY_VERIFY(chip->property("checked").toBool());
        QCOMPARE(QAccessible::queryAccessibleInterface(f.find("mic"))->text(QAccessible::Name),
                 QStringLiteral("Nói"));

        auto *more = f.find("more");
        QVERIFY(!more->property("expanded").toBool());
        QTest::keyClick(&f.window, Qt::Key_Tab); // to the icon button
        QTest::keyClick(&f.window, Qt::Key_Tab); // to the card's title row
        QTest::keyClick(&f.window, Qt::Key_Space);
        QTRY_VERIFY(more->property("expanded").toBool());

        auto *host = f.find("notices");
        QMetaObject::invokeMethod(host, "show", Q_ARG(QVariant, QStringLiteral("Đã lưu.")),
                                  Q_ARG(QVariant, 150));
        auto *notice = ViewFixture::findIn<QQuickItem>(host, "snackbar");
        QVERIFY(notice->isVisible());
        QTRY_VERIFY(!notice->isVisible()); // gone once its time is up
    }

    void errorCardKeepsItsColoursInTheDark() {
        Theme::instance()->setDark(true);
        ViewFixture f;
        QVERIFY(f.show("qrc:/qt/qml/Orvi/App/ErrorCard.qml", 400, 300));
        QCOMPARE(f.root->property("color").value<QColor>(), QColor::fromRgba(0xFFFFFBFB));
        const QImage shot = f.window.grabWindow();
        QCOMPARE(QColor(shot.pixel(5, 5)), QColor::fromRgba(0xFFFFFBFB));
    }

    // Renders the gallery light and dark, compact and wide, for review as pictures.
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
        Theme::instance()->setDark(dark);
        ViewFixture f;
        QVERIFY(f.show("qrc:/qt/qml/Orvi/App/Gallery.qml", width, 1300));
        const QImage shot = f.window.grabWindow();
        QCOMPARE(QColor(shot.pixel(width - 3, 1297)).rgb(),
                 QColor::fromRgba(dark ? 0xFF0B0B14 : 0xFFF6F6FB).rgb());
        QVERIFY(distinctColours(shot) > 40);
        const QString dir = qEnvironmentVariable("ORVI_GALLERY");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QVERIFY(shot.save(QStringLiteral("%1/gallery_%2_%3.png")
                                  .arg(dir, dark ? "dark" : "light", width < 600 ? "compact" : "wide")));
        }
    }
};

QTEST_MAIN(TestComponents)
#include "tst_components.moc"
