// The settings view in a real window against a real HTTP server on loopback: the own-key field
// that keeps no copy of the key, the sections as they fill, starting with the system, and the
// whole column in both themes.
#include "theme.h"
#include "view_fixture.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace orvi;
using namespace orvi::test;

namespace {

const QString kScreen = QStringLiteral("qrc:/qt/qml/Orvi/Screens/settings/SettingsScreen.qml");

// Serialises a Json value with its default dump, compact with no spaces, so request bodies can be
// checked with a plain substring search such as the one for the "byoKey" pair.
QByteArray bytes(const Json &json) {
    return QByteArray::fromStdString(json.dump());
}

// Counts the requests the server has recorded whose method and target both match exactly. The bool
// from the comparison adds 0 or 1, so one GET and two PATCH to the same target gives 1 for "GET".
int count(const FakeServer &server, const QByteArray &method, const QByteArray &target) {
    int n = 0;
    for (const auto &r : server.requests())
        n += r.method == method && r.target == target;
    return n;
}

// Sends one key click per character to the window, so the keystrokes reach whatever item holds
// active focus. toLatin1 maps characters outside Latin-1 to zero, so only ASCII text is typed this
// way.
void typeText(QWindow &window, const QString &text) {
    for (QChar c : text)
        QTest::keyClick(&window, c.toLatin1());
}

// Settings as the server reports them: an own key already saved and shown only masked, with
// glossary the only engine available. The "hasByoKey" and masked "byoKey" pair is what the key
// field's label is checked against.
const Json kSettings = {
    {"settings",
     {{"preferredEngine", "auto"}, {"byoProvider", "deepl"}, {"hasByoKey", true}, {"byoKey", "••••c0de"}}},
    {"engines", Json::array({{{"id", "glossary"}, {"available", true}},
                             {{"id", "libretranslate"}, {"available", false}},
                             {{"id", "google"}, {"available", false}},
                             {{"id", "deepl"}, {"available", false}}})}};

// Every View registers its canned responses in the constructor, before anything is shown. A test
// that needs a different answer overrides a route after constructing and before calling shown().
struct View : ViewFixture {
    View() {
        Theme::instance()->setDark(false, false);
        server.onJson("GET", "/v1/settings", 200, bytes(kSettings));
        // The PATCH answers with the same settings, so a reload after a save gives back the same
        // sections.
        server.onJson("PATCH", "/v1/settings", 200, bytes(kSettings));
        server.onJson("GET", "/v1/class/profile/me", 200,
                      bytes({{"profile",
                              {{"fullName", "Nguyễn Bảo An"},
                               {"age", 6},
                               {"phone", "0901 234 567"},
                               {"parentName", "Trần Thu Hà"},
                               {"parentPhone", "0912 345 678"}}}}));
        // The second device has a null name, so its row is expected to fall back to showing its
        // deviceId.
        server.onJson(
            "GET", "/v1/dodidev/device/mine", 200,
            bytes({{"devices", Json::array({{{"deviceId", "board-7f2a"}, {"name", "Loa Orvi của An"}},
                                            {{"deviceId", "board-91cc"}, {"name", nullptr}}})}}));
    }
    // Shows the screen and then polls for up to 5 s until both the second device row and the name
    // field can be found. By then the device list and the profile have both arrived.
    bool shown(int width = 900, int height = 700) {
        return show(kScreen, width, height) &&
               QTest::qWaitFor([&] { return find("device_1") && find("fullNameField"); }, 5000);
    }
    QString text(const char *name) const {
        QQuickItem *item = find(QString::fromLatin1(name));
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
};

} // namespace

class TestSettingsView : public QObject {
    Q_OBJECT
private slots:
    // Theme is a process-wide instance, so a dark theme set by one test would otherwise carry into
    // the next.
    void init() { Theme::instance()->setDark(false, false); }
    void cleanup() { Theme::instance()->setDark(false, false); }
    void sectionsFill();
    void keyFieldKeepsNoCopy();
    void keyboardFocusScrollsIntoView();
    void autostartSwitch_data();
    void autostartSwitch();
    void wholeColumnInBothThemes();
    void failuresInTheErrorColour_data();
    void failuresInTheErrorColour();
    void gOAsksAndClearsThePairedLine();
    void signOutBelowALoadError();
};

void TestSettingsView::sectionsFill() {
    View f;
    QVERIFY(f.shown());
    QTRY_COMPARE(f.text("fullNameField"), "Nguyễn Bảo An");
    QCOMPARE(f.text("ageField"), "6");
    QCOMPARE(f.find("keyField")->property("label").toString(), "Đang dùng key ••••c0de");
    // With byoProvider "deepl", the test expects the provider selector on index 1.
    QCOMPARE(f.find("providerSelector")->property("currentIndex").toInt(), 1);
    QCOMPARE(f.find("engineSelector")->property("displayText").toString(), "⚡ Tự động (khuyến nghị)");
    QCOMPARE(f.find("device_1")->findChild<QQuickItem *>("deviceName")->property("text").toString(),
             "board-91cc");
    // No capture service in this process: the warning stays, the diagnostics say why.
    QVERIFY(f.find("hotKeyWarning")->isVisible());
    // Only the start of the diagnostics is fixed, so the reason that follows can vary with the
    // environment.
    QVERIFY(f.text("diagnostics").startsWith(QStringLiteral("🔧 Tổ hợp: Ctrl+Shift+T / Ctrl+Shift+S")));
    QVERIFY(!f.find("engineMsg")->isVisible());
    QVERIFY(!f.find("deviceMsg")->isVisible());
    // The pairing field takes at most 8 characters.
    QQuickItem *code = f.find("codeField");
    // Typing ten characters into the focused field, "1234567890", leaves "12345678", the first
    // eight.
    code->forceActiveFocus();
    typeText(f.window, QStringLiteral("1234567890"));
    QCOMPARE(code->property("text").toString(), "12345678");
}

void TestSettingsView::keyFieldKeepsNoCopy() {
    View f;
    QVERIFY(f.shown());
    QQuickItem *key = f.find("keyField");
    // The field holds the typed text but displays one bullet per character. The 14-character
    // "deepl-key-4242" gives 14 U+2022 bullets.
    QCOMPARE(key->property("echoMode").toInt(), 2); // TextInput.Password
    // A known clipboard value before the copy attempts; if it is unchanged afterwards, nothing was
    // copied out of the field.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    key->forceActiveFocus();
    typeText(f.window, QStringLiteral("deepl-key-4242"));
    QCOMPARE(key->property("text").toString(), "deepl-key-4242");
    QCOMPARE(key->property("displayText").toString(), QString(14, QChar(0x2022)));

    // Copy and cut are refused.
    QTest::keyClick(&f.window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&f.window, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&f.window, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), "before");
    // Cut is refused too: the text is still there after Ctrl+X.
    QCOMPARE(key->property("text").toString(), "deepl-key-4242");

    // Emptied by hand, the field forgets the key: undo brings nothing back.
    QTest::keyClick(&f.window, Qt::Key_Backspace);
    QCOMPARE(key->property("text").toString(), "");
    // canUndo being false is checked before Ctrl+Z, so the check does not rest only on the text
    // staying empty.
    QVERIFY(!key->property("canUndo").toBool());
    QTest::keyClick(&f.window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(key->property("text").toString(), "");

    // Saved, it goes with the request and the field forgets it the same way.
    typeText(f.window, QStringLiteral("deepl-key-4243"));
    QTest::mouseClick(&f.window, Qt::LeftButton, {},
                      f.find("saveButton")->mapToScene(QPointF(20, 20)).toPoint());
    QTRY_COMPARE(f.text("engineMsg"), "✓ Đã lưu cài đặt engine.");
    QCOMPARE(key->property("text").toString(), "");
    QVERIFY(!key->property("canUndo").toBool());
    // The three GETs made while loading, settings, profile and devices, account for three
    // requests. More than three means at least the save went out.
    QVERIFY(f.server.requests().size() > 3);
    bool carried = false;
    for (const auto &r : f.server.requests())
        carried |= r.method == "PATCH" && r.body.contains("\"byoKey\":\"deepl-key-4243\"");
    QVERIFY(carried);
    // A second GET of the settings is expected after the save, so the sections reload from the
    // server.
    QTRY_COMPARE(count(f.server, "GET", "/v1/settings"), 2);
}

// Tab past the bottom of the window scrolls the control it reached into view, and back up again.
void TestSettingsView::keyboardFocusScrollsIntoView() {
    View f;
    // Only 500 high, so the last controls start below the visible part of the scroller.
    QVERIFY(f.shown(900, 500));
    QTRY_VERIFY(f.window.isActive());
    QQuickItem *scroller = f.find("scroller");
    // An item counts as in view only if it lies wholly inside the scroller's height, measured in
    // scroller coordinates. A partly clipped control fails.
    auto inView = [&](QQuickItem *item) {
        const qreal y = item->mapToItem(scroller, QPointF(0, 0)).y();
        return y >= 0 && y + item->height() <= scroller->height();
    };
    QVERIFY(!inView(f.find("signOutButton")) && !inView(f.find("bindButton")));
    // The devices' rows laid out below the pairing button, as a learner first sees them.
    auto y = [&](QQuickItem *item) { return item->mapToItem(scroller, QPointF(0, 0)).y(); };
    // Polled, since the device rows are placed only once the list has arrived and been laid out.
    QTRY_VERIFY(y(f.find("device_0")) > y(f.find("bindButton")));
    // From the pairing button past the devices' buttons to the column's last control.
    f.find("bindButton")->forceActiveFocus(Qt::TabFocusReason);
    // At most five Tab presses, stopping as soon as sign-out has focus. After each press the
    // focused item must come fully into view, and on failure its objectName is printed.
    for (int i = 0; i < 5 && !f.find("signOutButton")->hasActiveFocus(); ++i) {
        QTest::keyClick(&f.window, Qt::Key_Tab);
        QTRY_VERIFY2(inView(f.window.activeFocusItem()),
                     qPrintable(f.window.activeFocusItem()->objectName()));
    }
    QVERIFY(f.find("signOutButton")->hasActiveFocus());
    // A positive contentY shows the scroller actually moved, not that everything happened to fit.
    QVERIFY(scroller->property("contentY").toReal() > 0);
    // Backtab focus on the key field, near the top, must scroll the column back up until it shows.
    f.find("keyField")->forceActiveFocus(Qt::BacktabFocusReason);
    QTRY_VERIFY(inView(f.find("keyField")));
}

void TestSettingsView::autostartSwitch_data() {
    QTest::addColumn<bool>("entryBefore");
    QTest::addColumn<bool>("folderBlocked");
    QTest::addColumn<bool>("checkedAfter");
    QTest::addColumn<QString>("error");
    QTest::newRow("off, turned on") << false << false << true << QString();
    QTest::newRow("on, turned off") << true << false << false << QString();
    QTest::newRow("refused: stays off, says why")
        << false << true << false << QStringLiteral("Không đổi được chế độ khởi động cùng hệ thống.");
}

void TestSettingsView::autostartSwitch() {
    QFETCH(bool, entryBefore);
    QFETCH(bool, folderBlocked);
    QFETCH(bool, checkedAfter);
    QFETCH(QString, error);
    // A fresh XDG_CONFIG_HOME makes the autostart entry land in a temporary folder. The scope
    // guard puts the old value back on every exit, including an early return from a failed
    // QVERIFY.
    QTemporaryDir config;
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", before); });
    const QString entry = config.path() + QStringLiteral("/autostart/orvi.desktop");
    if (entryBefore) {
        QVERIFY(QDir().mkpath(config.path() + QStringLiteral("/autostart")));
        QFile file(entry);
        // An empty file is enough, since only whether the entry exists is checked.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    if (folderBlocked) {
        // A file where the folder should be.
        QFile blocker(config.path() + QStringLiteral("/autostart"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    View f;
    // Tall enough that the switch can be hit by a real mouse click without scrolling.
    QVERIFY(f.shown(900, 2000));
    QQuickItem *toggle = f.find("autostartSwitch");
    QQuickItem *message = f.find("autostartError");
    QVERIFY(toggle && message);
    QCOMPARE(toggle->property("checked").toBool(), entryBefore);
    QCOMPARE(toggle->property("text").toString(), "Khởi động cùng hệ thống");
    QVERIFY(!message->isVisible());

    // A real mouse event at a point inside the switch, 20 px from its right edge and halfway down,
    // rather than emitting a signal.
    QTest::mouseClick(&f.window, Qt::LeftButton, {},
                      toggle->mapToScene(QPointF(toggle->width() - 20, toggle->height() / 2)).toPoint());
    // The file on disk and the switch state are each polled until they match the expected state.
    QTRY_COMPARE(QFile::exists(entry), checkedAfter);
    QTRY_COMPARE(toggle->property("checked").toBool(), checkedAfter);
    QCOMPARE(message->isVisible(), !error.isEmpty());
    QCOMPARE(message->property("text").toString(), error);
}

void TestSettingsView::wholeColumnInBothThemes() {
    View f;
    // Tall enough for the whole column.
    QVERIFY(f.shown(900, 2000));
    QQuickItem *column = f.find("column");
    // Polled, as the column grows while the sections fill.
    QTRY_VERIFY(column->height() > 1200);
    QVERIFY(column->y() + column->height() < 2000);
    // At 900 wide the column is expected at 760, and the narrow case below gives 400 − 2 × 16 =
    // 368.
    QCOMPARE(column->width(), 760.0);
    f.shoot("settings_light");
    Theme::instance()->setDark(true, false);
    // A short wait lets the theme change repaint before the second screenshot.
    QTest::qWait(50);
    f.shoot("settings_dark");
    // On a narrow window the column keeps 16 on each side.
    f.resize(400, 2400);
    QTRY_COMPARE(column->width(), 368.0);
    f.shoot("settings_narrow_dark");
}

// Every status line that says something failed is drawn in the error colour, a step under way
// muted, and only a success in green.
void TestSettingsView::failuresInTheErrorColour_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("text");
    QTest::newRow("engine save") << "engineMsg"
                                 << "saveButton" << QByteArray("/v1/settings")
                                 << "⚠️ Lưu thất bại, thử lại.";
    QTest::newRow("profile save") << "profileMsg"
                                  << "saveProfileButton" << QByteArray("/v1/class/profile/me")
                                  << "Lỗi, thử lại";
    QTest::newRow("pairing") << "deviceMsg"
                             << "bindButton" << QByteArray("/v1/dodidev/device/bind")
                             << "⚠️ Nhập mã 6 số board đọc.";
}
void TestSettingsView::failuresInTheErrorColour() {
    QFETCH(QString, line);
    QFETCH(QString, button);
    QFETCH(QByteArray, path);
    QFETCH(QString, text);
    View f;
    // PATCH, PUT and POST all answer 500, so whichever verb a save uses, it fails.
    f.server.onJson("PATCH", "/v1/settings", 500, R"({"error":"internal"})");
    f.server.onJson("PUT", "/v1/class/profile/me", 500, R"({"error":"internal"})");
    f.server.onJson("POST", "/v1/class/profile/me", 500, R"({"error":"internal"})");
    QVERIFY(f.shown());
    // Emitting clicked directly runs the button's handler without depending on where it is laid
    // out.
    QMetaObject::invokeMethod(f.find(button), "clicked");
    QTRY_COMPARE(f.text(qPrintable(line)), text);
    // The expected colour is read from the theme, so the test holds in any palette.
    const QColor error = Theme::instance()->colors()->value("error").value<QColor>();
    QCOMPARE(f.find(line)->property("color").value<QColor>(), error);
    QVERIFY(error != Theme::instance()->zq()->value("success").value<QColor>());
}

// "Gỡ" asks first; once a board is unlinked, "✓ Đã liên kết! …" about it goes.
void TestSettingsView::gOAsksAndClearsThePairedLine() {
    View f;
    f.server.onJson("POST", "/v1/dodidev/device/bind", 200, R"({"ok":true})");
    f.server.onJson("POST", "/v1/dodidev/device/unbind", 200, R"({"ok":true})");
    QVERIFY(f.shown());
    // deviceCode is set on the screen's settings object directly, with the six digits 123456,
    // instead of typing into the field.
    QObject *state = f.root->property("settings").value<QObject *>();
    state->setProperty("deviceCode", QStringLiteral("123456"));
    QMetaObject::invokeMethod(f.find("bindButton"), "clicked");
    QTRY_COMPARE(f.text("deviceMsg"), "✓ Đã liên kết! Tắt/bật board — Orvi sẽ chào đúng tên bạn.");
    QCOMPARE(f.find("deviceMsg")->property("color").value<QColor>(),
             Theme::instance()->zq()->value("success").value<QColor>());

    QQuickItem *row = f.find("device_0");
    auto *gO = row->findChild<QQuickItem *>("unbindButton");
    QMetaObject::invokeMethod(gO, "clicked");
    // The first click must only ask. After 100 ms no unbind request may have been sent.
    QTest::qWait(100);
    QCOMPARE(count(f.server, "POST", "/v1/dodidev/device/unbind"), 0);
    QTRY_VERIFY(row->findChild<QQuickItem *>("unbindConfirm")->isVisible());
    QCOMPARE(row->findChild<QQuickItem *>("unbindQuestion")->property("text").toString(),
             "Gỡ liên kết Loa Orvi của An?");
    // While the question shows, the unbind button is hidden.
    QVERIFY(!gO->isVisible());
    f.shoot("settings_unbind_confirm");
    // "Huỷ" keeps the board.
    QMetaObject::invokeMethod(row->findChild<QQuickItem *>("unbindCancel"), "clicked");
    QTRY_VERIFY(!row->findChild<QQuickItem *>("unbindConfirm")->isVisible());
    QCOMPARE(count(f.server, "POST", "/v1/dodidev/device/unbind"), 0);
    // Asked again and confirmed, it goes, and so does the line.
    QMetaObject::invokeMethod(gO, "clicked");
    QTRY_VERIFY(row->findChild<QQuickItem *>("unbindConfirm")->isVisible());
    QMetaObject::invokeMethod(row->findChild<QQuickItem *>("unbindYes"), "clicked");
    QTRY_COMPARE(count(f.server, "POST", "/v1/dodidev/device/unbind"), 1);
    // Unbinding both hides the status line and empties its text.
    QTRY_VERIFY(!f.find("deviceMsg")->isVisible());
    QCOMPARE(f.text("deviceMsg"), "");
}

void TestSettingsView::signOutBelowALoadError() {
    View f;
    // The settings load fails, so the screen shows its error view instead of the sections.
    f.server.onJson("GET", "/v1/settings", 500, R"({"error":"internal"})");
    f.server.onJson("POST", "/v1/auth/logout", 200, "{}");
    // show is called directly, since shown() also waits for the name field and the second device
    // row, which this test does not rely on.
    QVERIFY(f.show(kScreen, 560, 800));
    QTRY_VERIFY(f.find("errorView"));
    QQuickItem *signOut = f.find("errorSignOutButton");
    QVERIFY(signOut && signOut->isVisible() && signOut->isEnabled());
    const QRectF error(f.find("errorView")->mapToScene(QPointF(0, 0)), f.find("errorView")->size());
    const QRectF button(signOut->mapToScene(QPointF(0, 0)), signOut->size());
    // The button must sit wholly below the error view, with 1 px of slack for rounding, and still
    // end inside the 800 px window.
    QVERIFY(button.top() >= error.bottom() - 1);
    QVERIFY(button.bottom() <= 800);
    f.shoot("settings_error_sign_out");
    // The spy counts each emission of the root's signedOut, and exactly one is expected after the
    // click.
    QSignalSpy signedOut(f.root.get(), SIGNAL(signedOut()));
    QMetaObject::invokeMethod(signOut, "clicked");
    QTRY_COMPARE(signedOut.count(), 1);
}

QTEST_MAIN(TestSettingsView)
#include "tst_settings_view.moc"
