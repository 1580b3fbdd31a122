/*
 * Drives the add-word sheet inside the real application shell loaded by a ViewFixture, sending key
 * and mouse events to its window as a user would. A test stores a token in the fake secure store
 * so the shell starts signed in, shows RootShell.qml, waits for the main window and finds the
 * sheet by object name. open() and close() use Ctrl+N and Escape. Items inside the sheet are found
 * by object name, and the AddScreenState the QML uses is read from the addScreen item's
 * screenState property.
 */
#include "add_screen_state.h"
#include "image_picker_fake.h"
#include "view_fixture.h"

#include <QQuickItem>
#include <QTest>

using namespace orvi;
using namespace orvi::test;

namespace {
constexpr auto kShell = "qrc:/qt/qml/Orvi/App/RootShell.qml";

// QTest types into windows one key at a time.
void typeText(QWindow *window, const char *text) {
    // Each character becomes its own key event; the tests pass only plain ASCII here.
    for (const char *c = text; *c; ++c)
        QTest::keyClick(window, *c);
}
} // namespace

// The add-word sheet in the real shell: opened with Ctrl+N, typed into, closed and opened again.
class TestAddSheet : public QObject {
    Q_OBJECT

    struct Sheet {
        ViewFixture f;
        FakeImagePicker::Installed picker;
        // Null until signedIn finds the sheet; open(), close() and find() dereference it, so
        // signedIn must succeed first.
        QObject *sheet = nullptr;

        // Returns whether the sheet reported opened before qWaitFor's default timeout ran out.
        bool open() {
            QTest::keyClick(&f.window, Qt::Key_N, Qt::ControlModifier);
            return QTest::qWaitFor([&] { return sheet->property("opened").toBool(); });
        }
        // Waits for visible, not opened: a Popup drops opened as soon as it starts closing but
        // stays visible until its exit transition ends.
        bool close() {
            QTest::keyClick(&f.window, Qt::Key_Escape);
            return QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); });
        }
        template <typename T = QQuickItem> T *find(const QString &name) {
            return ViewFixture::findIn<T>(sheet, name);
        }
        // Null when the sheet holds no addScreen item.
        AddScreenState *state() {
            QQuickItem *screen = find("addScreen");
            return screen ? screen->property("screenState").value<AddScreenState *>() : nullptr;
        }
    };

    // Returns false at the first step that fails so the caller's QVERIFY stops there; the token
    // goes in before show.
    static bool signedIn(Sheet &s, int width = 1000, int height = 700) {
        s.f.secure.values.insert(Api::kTokenKey, "tok");
        if (!s.f.show(kShell, width, height)) return false;
        // The main window item appears after show returns, so it is polled.
        if (!QTest::qWaitFor([&] { return s.f.find(QStringLiteral("mainWindow")) != nullptr; })) return false;
        s.sheet = ViewFixture::findIn<QObject>(s.f.root.get(), "addSheet");
        return s.sheet != nullptr;
    }

private slots:
    // Opening puts focus in the word field, and each key updates the state's text. The translate
    // answer is held 200 ms so the busy bar and disabled buttons can be seen. After the save the
    // sheet stays open with the message shown, and a word typed afterwards is gone once the sheet
    // is closed and reopened.
    void typedWordIsSavedAndAReopenedSheetStartsEmpty() {
        Sheet s;
        FakeServer::Reply translated;
        translated.body = "{\"translation\":\"kiên cường\"}";
        translated.delayMs = 200;
        s.f.server.on("POST", "/v1/translate", translated);
        s.f.server.onJson("POST", "/v1/vocab", 200, "{\"id\":\"1\"}");
        QVERIFY(signedIn(s));
        QVERIFY(s.open());
        QQuickItem *field = s.find("wordField");
        QVERIFY(field);
        QTRY_VERIFY(field->hasActiveFocus());
        typeText(&s.f.window, "resilient");
        QCOMPARE(s.state()->text(), "resilient");
        // Enter twice in a row: one translation, one save.
        QTest::keyClick(&s.f.window, Qt::Key_Return);
        QTest::keyClick(&s.f.window, Qt::Key_Return);
        // Still inside the 200 ms delay, so the sheet must show the busy state.
        QVERIFY(s.find("busyBar")->isVisible());
        QVERIFY(!s.find("saveButton")->isEnabled());
        QVERIFY(!s.find("ocrButton")->isEnabled());
        QTRY_VERIFY(s.find("message")->isVisible());
        QCOMPARE(s.find("message")->property("text").toString(),
                 "✓ Đã lưu \"resilient\" = kiên cường. Sẽ nhắc ôn lại!");
        QCOMPARE(field->property("text").toString(), QString());
        QVERIFY(!s.find("busyBar")->isVisible());
        // Counts translate requests among everything the server recorded since the shell started.
        int translations = 0;
        for (const auto &r : s.f.server.requests())
            translations += r.target == "/v1/translate";
        QCOMPARE(translations, 1);
        // Saving leaves the sheet open for the next word.
        QVERIFY(s.sheet->property("opened").toBool());
        s.f.shoot("add_sheet_saved");

        // A word half typed when the sheet closes is gone when it opens again.
        typeText(&s.f.window, "half");
        QVERIFY(s.close());
        QVERIFY(s.open());
        QTRY_VERIFY(s.find("wordField") && s.find("wordField")->hasActiveFocus());
        QCOMPARE(s.find("wordField")->property("text").toString(), QString());
        QCOMPARE(s.state()->text(), QString());
        QVERIFY(!s.find("message")->isVisible());
    }

    // Clicking the button starts the same save as Return; a 500 from translate shows kSaveFailed
    // and leaves "apple" in the field.
    void buttonSavesAndFailureKeepsTheWord() {
        Sheet s;
        s.f.server.onJson("POST", "/v1/translate", 500, "{\"error\":\"internal\"}");
        QVERIFY(signedIn(s));
        QVERIFY(s.open());
        QTRY_VERIFY(s.find("wordField")->hasActiveFocus());
        typeText(&s.f.window, "apple");
        QQuickItem *button = s.find("saveButton");
        // mouseClick takes window coordinates, so the button's centre is mapped to the scene
        // first.
        QTest::mouseClick(&s.f.window, Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QTRY_COMPARE(s.find("message")->property("text").toString(), AddScreenState::kSaveFailed);
        QCOMPARE(s.find("wordField")->property("text").toString(), "apple");
        s.f.shoot("add_sheet_failed");
    }

    // After "Dịch & Lưu" the next word typed goes into the field, whether the save worked or not.
    void focusGoesBackToTheFieldAfterEverySave_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("left");
        QTest::newRow("saved") << 200 << "✓ Đã lưu \"apple\" = quả táo. Sẽ nhắc ôn lại!"
                               << "";
        QTest::newRow("failed") << 500 << AddScreenState::kSaveFailed << "apple";
    }
    // After a click on the button, focus must come back to the field whether the save worked or
    // not. "pear" is then appended to what the save left: nothing after a save, "apple" after a
    // failure.
    void focusGoesBackToTheFieldAfterEverySave() {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, left);
        Sheet s;
        s.f.server.onJson("POST", "/v1/translate", status,
                          status == 200 ? "{\"translation\":\"quả táo\"}" : "{\"error\":\"internal\"}");
        // A 201 with the item nested still counts as a successful save.
        s.f.server.onJson("POST", "/v1/vocab", 201, "{\"item\":{\"id\":\"1\"},\"deduped\":false}");
        QVERIFY(signedIn(s));
        QVERIFY(s.open());
        QQuickItem *field = s.find("wordField");
        QTRY_VERIFY(field->hasActiveFocus());
        typeText(&s.f.window, "apple");
        QQuickItem *button = s.find("saveButton");
        QTest::mouseClick(&s.f.window, Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QTRY_COMPARE(s.find("message")->property("text").toString(), message);
        QTRY_VERIFY(field->hasActiveFocus());
        typeText(&s.f.window, "pear");
        QCOMPARE(field->property("text").toString(), left + "pear");
    }

    void sheetTakesAtMostNinetyPercentOfTheWindow_data() {
        QTest::addColumn<int>("height");
        QTest::newRow("short window") << 200;
        QTest::newRow("tall window") << 800;
    }
    // The sheet is at most 90 % of the window's height, with half a pixel allowed for rounding,
    // and the add screen's bottom edge stays inside the window. At 800 pixels the screen gets its
    // full implicit height; at 200 it is shorter than its implicit height, which is how scrolling
    // inside the sheet shows.
    void sheetTakesAtMostNinetyPercentOfTheWindow() {
        QFETCH(int, height);
        Sheet s;
        QVERIFY(signedIn(s, 800, height));
        QVERIFY(s.open());
        auto *popupItem = s.sheet->property("contentItem").value<QQuickItem *>();
        QVERIFY(popupItem);
        const double sheetHeight = s.sheet->property("height").toDouble();
        QVERIFY2(sheetHeight <= height * 0.9 + 0.5, qPrintable(QString::number(sheetHeight)));
        // The whole screen fits in a tall window; in a short one it scrolls inside the sheet.
        QQuickItem *screen = s.find("addScreen");
        QVERIFY(screen->height() > 0);
        QVERIFY(screen->mapToScene(QPointF(0, screen->height())).y() <= height + 0.5);
        if (height >= 800)
            QCOMPARE(screen->height(), screen->implicitHeight());
        else
            QVERIFY2(screen->height() < screen->implicitHeight(),
                     qPrintable(QStringLiteral("%1 of %2 in a sheet of %3, window %4")
                                    .arg(screen->height())
                                    .arg(screen->implicitHeight())
                                    .arg(sheetHeight)
                                    .arg(s.f.window.height())));
        s.f.shoot(QStringLiteral("add_sheet_%1").arg(height));
    }
};

// Needs a GUI application object, since the tests show real windows and send input to them.
QTEST_MAIN(TestAddSheet)
#include "tst_add_sheet.moc"
