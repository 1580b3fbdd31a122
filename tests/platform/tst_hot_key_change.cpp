// Hot keys the learner changes: which combinations are refused and why, a combination another
// program holds, the texts that name the keys, and the choice kept for the next start.
#include "api_fixture.h"
#include "capture_popup_slot.h"
#include "desktop_capture.h"
#include "desktop_fakes.h"
#include "orvi_tray.h"
#include "task_helpers.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvi;
using namespace orvi::test;
using namespace std::chrono_literals;

namespace {

using Combo = DesktopCapture::KeyCombo;
using Action = DesktopCapture::Action;
constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Alt = Qt::AltModifier;
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Meta = Qt::MetaModifier;

// The service is held by pointer so start can replace it, standing in for a new launch that reuses
// the same fakes and the same prefs.
struct Desk : ApiFixture {
    FakeWindowManager windowManager;
    FakeHotKeys hotKeys;
    FakeClipboard clipboard;
    FakeTray tray;
    CapturePopupSlot popup;
    std::unique_ptr<DesktopCapture> capture;

    Desk() { start(); }
    // A start of the application: a new service reading the kept combinations.
    void start() {
        // Reset before the new one is made, so two services never share the fakes at the same
        // time.
        capture.reset();
        capture = std::make_unique<DesktopCapture>(
            DesktopCapture::Services{&windowManager, &hotKeys, &clipboard, nullptr, &tray}, &popup);
        capture->setLimits({100ms, 100ms, 100ms});
        // Preferences are set before init, so init reads the kept combinations.
        capture->setPreferences(&prefs);
        auto done = finish(capture->init(&api));
        // QVERIFY in this void helper returns only from start; the calling test goes on after a
        // failure here.
        QVERIFY(done->done && !done->error);
    }
    // Returns the refusal text, empty when accepted, or <no answer> when the task did not finish
    // within the 5000 passed to finish or produced no value.
    QString change(Action action, Combo combo) {
        const auto done = finish(capture->changeKeys(action, combo), 5000);
        return done->done && done->value ? *done->value : QStringLiteral("<no answer>");
    }
    // Labels without separators, so index 1 is always the clipboard entry.
    QStringList trayLabels() const {
        QStringList out;
        for (const auto &entry : tray.menu)
            if (!entry.label.isEmpty()) out << entry.label;
        return out;
    }
};

} // namespace

class TestHotKeyChange : public QObject {
    Q_OBJECT
private slots:
    // Accepted combinations hold Ctrl, Alt or Super with another key; Shift alone does not count.
    // Also refused: Ctrl+N, Ctrl+1 to 9, keys other than letters, digits and F1 to F12, and the
    // other action's combination.
    void refusals_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("reason"); // empty: accepted
        const QString hold = QStringLiteral("Cần giữ Ctrl, Alt hoặc Super cùng một phím khác.");
        QTest::newRow("Ctrl+Alt+T") << int(Qt::Key_T) << int(Ctrl | Alt) << "";
        QTest::newRow("Alt+Q") << int(Qt::Key_Q) << int(Alt) << "";
        QTest::newRow("Super+F7") << int(Qt::Key_F7) << int(Meta) << "";
        QTest::newRow("Ctrl+Shift+5") << int(Qt::Key_5) << int(Ctrl | Shift) << "";
        QTest::newRow("Ctrl+Alt+N") << int(Qt::Key_N) << int(Ctrl | Alt) << "";
        QTest::newRow("plain letter") << int(Qt::Key_T) << 0 << hold;
        QTest::newRow("Shift+letter") << int(Qt::Key_T) << int(Shift) << hold;
        // The key here is itself a modifier, so there is no other key and the rule for holding one
        // applies.
        QTest::newRow("modifiers only") << int(Qt::Key_Control) << int(Ctrl | Alt) << hold;
        QTest::newRow("Ctrl+N") << int(Qt::Key_N) << int(Ctrl) << "Ctrl+N là phím thêm từ của Orvi.";
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << int(Ctrl) << "Ctrl+1…9 là phím chuyển tab của Orvi.";
        QTest::newRow("Ctrl+9") << int(Qt::Key_9) << int(Ctrl) << "Ctrl+1…9 là phím chuyển tab của Orvi.";
        QTest::newRow("Ctrl+space") << int(Qt::Key_Space) << int(Ctrl)
                                    << "Hãy chọn một chữ cái, chữ số hoặc F1–F12.";
        QTest::newRow("the other action's")
            << int(Qt::Key_S) << int(Ctrl | Shift) << "Ctrl+Shift+S đã dùng cho phím tắt còn lại.";
    }
    void refusals() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, reason);
        const Combo combo{Qt::Key(key), Qt::KeyboardModifiers(modifiers)};
        // Checked against the screen default, Ctrl+Shift+S, which is why that combination is
        // refused as the other action's.
        QCOMPARE(DesktopCapture::refusal(combo, DesktopCapture::kDefaultScreenKeys).value_or(QString()),
                 reason);

        // Through the service: a refusal registers nothing and keeps the old combination.
        Desk d;
        // The attempt count after start, used to show that a refused change registers nothing.
        const int attempts = int(d.hotKeys.attempts.size());
        const QString answer = d.change(Action::Clipboard, combo);
        QCOMPARE(answer, reason);
        if (reason.isEmpty()) {
            QCOMPARE(d.capture->clipboardKeys(), combo);
        } else {
            QCOMPARE(d.hotKeys.attempts.size(), attempts);
            QCOMPARE(d.capture->clipboardKeys(), DesktopCapture::kDefaultClipboardKeys);
            // A refusal also becomes the last error, so the diagnostics end with its text.
            QVERIFY(d.capture->diagnostics().endsWith(reason));
        }
    }

    void changedKeyActsAndEveryTextFollows() {
        Desk d;
        QSignalSpy changed(d.capture.get(), &DesktopCapture::changed);
        QCOMPARE(d.change(Action::Clipboard, {Qt::Key_T, Ctrl | Alt}), "");
        QVERIFY(changed.count() > 0);
        // A change registers both keys again, the screen's last, and still leaves exactly two
        // handlers.
        const HotKey held = d.hotKeys.attempts.last(); // the last registered: the screen's, unchanged
        QCOMPARE(held.key, Qt::Key_S);
        QCOMPARE(d.hotKeys.handlers.size(), 2);
        bool found = false;
        for (const HotKey &k : d.hotKeys.attempts)
            found |= k.key == Qt::Key_T && k.modifiers == (Ctrl | Alt);
        QVERIFY(found);

        // The same combination is written with spaced plus signs here, but compactly in the
        // diagnostics and tray labels.
        QCOMPARE(d.capture->clipboardKeysText(), "Ctrl + Alt + T");
        QCOMPARE(d.capture->diagnostics(), "Tổ hợp: Ctrl+Alt+T / Ctrl+Shift+S · T: ✓ · S: ✓ · Khay: ✓");
        QCOMPARE(d.trayLabels(), QStringList({"Mở Orvi", "Dịch clipboard  (Ctrl+Alt+T)",
                                              "Chụp & dịch màn hình  (Ctrl+Shift+S)", "Thoát Orvi"}));
        // The new key runs the clipboard action, whose message names it.
        d.clipboard.value = QStringLiteral("  ");
        QVERIFY(d.hotKeys.press(Qt::Key_T));
        QTRY_VERIFY(d.popup.value().has_value());
        QCOMPARE(d.popup.value()->error.value_or(QString()),
                 "Clipboard trống. Hãy copy (Ctrl+C) đoạn cần dịch rồi nhấn Ctrl+Alt+T.");
    }

    void takenCombinationKeepsTheOld() {
        Desk d;
        d.hotKeys.outcomes.insert(Qt::Key_Y, FakeHotKeys::Outcome::Taken);
        const QString reason = d.change(Action::Screen, {Qt::Key_Y, Ctrl | Alt});
        QCOMPARE(reason, "hotkey Y: Ctrl+Shift+Y is already taken by another program");
        // A taken combination leaves the old screen key registered and working, and no screen
        // preference is written.
        QCOMPARE(d.capture->screenKeys(), DesktopCapture::kDefaultScreenKeys);
        QVERIFY(d.capture->screenKeyOk());
        QVERIFY(d.capture->clipboardKeyOk());
        QVERIFY(d.hotKeys.handlers.contains(Qt::Key_S));
        QVERIFY(!d.hotKeys.handlers.contains(Qt::Key_Y));
        QCOMPARE(d.capture->diagnostics(),
                 "Tổ hợp: Ctrl+Shift+T / Ctrl+Shift+S · T: ✓ · S: ✓ · Khay: ✓\n"
                 "Lỗi gần nhất: hotkey Y: Ctrl+Shift+Y is already taken by another program");
        QVERIFY(!d.prefs.contains(DesktopCapture::kScreenSetting));
    }

    // With both defaults taken at start hotKeysOk is false. One successful change brings it back,
    // while S stays failed and its error is still shown.
    void aChangeMendsAFailedStart() {
        Desk d;
        d.hotKeys.outcomes.insert(Qt::Key_T, FakeHotKeys::Outcome::Taken);
        d.hotKeys.outcomes.insert(Qt::Key_S, FakeHotKeys::Outcome::Taken);
        d.start();
        QVERIFY(!d.capture->hotKeysOk());
        QCOMPARE(d.change(Action::Clipboard, {Qt::Key_K, Ctrl | Alt}), "");
        QVERIFY(d.capture->hotKeysOk()); // the warning goes
        QVERIFY(!d.capture->screenKeyOk());
        // The diagnostics label the clipboard key by its current letter, now K.
        QVERIFY(d.capture->diagnostics().contains("K: ✓ · S: ✗"));
        QVERIFY(d.capture->diagnostics().contains("Lỗi gần nhất: hotkey S:"));
    }

    void choiceOutlivesARestartAndDefaultsComeBack() {
        Desk d;
        QCOMPARE(d.change(Action::Clipboard, {Qt::Key_T, Ctrl | Alt}), "");
        // The accepted combination is stored as the compact text, and the next start registers it
        // again.
        QCOMPARE(d.prefs.value(DesktopCapture::kClipboardSetting), "Ctrl+Alt+T");
        d.start();
        QCOMPARE(d.capture->clipboardKeys(), (Combo{Qt::Key_T, Ctrl | Alt}));
        bool registered = false;
        for (const HotKey &k : d.hotKeys.attempts)
            registered |= k.key == Qt::Key_T && k.modifiers == (Ctrl | Alt);
        QVERIFY(registered);
        QCOMPARE(d.trayLabels().at(1), "Dịch clipboard  (Ctrl+Alt+T)");

        // restoreDefaultKeys answers empty on success; its effects on the keys, prefs and tray are
        // polled with QTRY_.
        const auto restored = finish(d.capture->restoreDefaultKeys());
        QCOMPARE(restored->value.value_or(QStringLiteral("<none>")), "");
        QTRY_COMPARE(d.capture->clipboardKeys(), DesktopCapture::kDefaultClipboardKeys);
        QTRY_VERIFY(!d.prefs.contains(DesktopCapture::kClipboardSetting));
        QTRY_COMPARE(d.trayLabels().at(1), "Dịch clipboard  (Ctrl+Shift+T)");
    }

    // Kept settings that cannot be parsed, lack a modifier, repeat each other or use Ctrl+N all
    // fall back to both defaults.
    void unusableKeptSettingFallsBack_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("screen");
        QTest::newRow("garbage") << "not a key"
                                 << "";
        QTest::newRow("plain letter") << "T"
                                      << "";
        // When both settings hold the same combination, neither is kept.
        QTest::newRow("both the same") << "Ctrl+Alt+T"
                                       << "Ctrl+Alt+T";
        QTest::newRow("the app's own") << "Ctrl+N"
                                       << "";
    }
    void unusableKeptSettingFallsBack() {
        QFETCH(QString, clipboard);
        QFETCH(QString, screen);
        Desk d;
        d.prefs.setValue(DesktopCapture::kClipboardSetting, clipboard);
        // An empty screen column leaves that setting unwritten, so only the clipboard value is
        // tested.
        if (!screen.isEmpty()) d.prefs.setValue(DesktopCapture::kScreenSetting, screen);
        d.start();
        QCOMPARE(d.capture->clipboardKeys(), DesktopCapture::kDefaultClipboardKeys);
        QCOMPARE(d.capture->screenKeys(), DesktopCapture::kDefaultScreenKeys);
    }
};

QTEST_MAIN(TestHotKeyChange)
#include "tst_hot_key_change.moc"
