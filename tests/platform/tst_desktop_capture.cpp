/*
 * Exercises the desktop capture service against fakes for the window manager, hot keys, clipboard,
 * screen capturer and tray, with a local test server answering the translate and OCR calls. Most
 * tests build a Desk and run init, which registers the two hot keys and sets up the tray. They
 * then drive a flow by a direct call, a fake key press or a tray menu choice. Each checks the
 * popup slot, the recorded requests, the window-manager call log and the temp directory. The word
 * rule, selection cropping, the tray icon path and the private capture file are static helpers
 * tested without a service.
 */
#include "api_fixture.h"
#include "capture_popup_slot.h"
#include "desktop_capture.h"
#include "desktop_fakes.h"
#include "orvi_tray.h"
#include "overlay_region_capturer.h"
#include "task_helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace orvi;
using namespace orvi::test;
using namespace std::chrono_literals;

namespace {

// Expected popup messages are compared verbatim with what the service publishes, so a wording
// change there must be mirrored here. kEmpty names Ctrl+Shift+T, so it matches only while the
// clipboard keys are the defaults; after a change the hint names the new combination.
const QString kEmpty =
    QStringLiteral("Clipboard trống. Hãy copy (Ctrl+C) đoạn cần dịch rồi nhấn Ctrl+Shift+T.");
const QString kTranslateFailed = QStringLiteral("Dịch thất bại. Kiểm tra máy chủ/đăng nhập.");
const QString kScreenFailed = QStringLiteral("Không chụp/OCR được màn hình.");
// Not an error: this text is placed in the translation field when OCR returns no translation or an
// empty one, while the error stays unset.
const QString kNothingRead = QStringLiteral("(không nhận diện được văn bản)");

// The service with fakes for every platform piece, a private popup slot and a private temp dir.
struct Desk : ApiFixture {
    FakeWindowManager windowManager;
    FakeHotKeys hotKeys;
    FakeClipboard clipboard;
    FakeCapturer capturer;
    FakeTray tray;
    CapturePopupSlot popup;
    // Each Desk gets its own directory, so capture files named from the fixed clock never collide
    // across tests, and files() sees only this test's leftovers.
    QTemporaryDir temp;
    // Declared after every fake it points to, so those members are constructed first and, since
    // members are destroyed in reverse order, outlive the service.
    DesktopCapture capture{{&windowManager, &hotKeys, &clipboard, &capturer, &tray}, &popup};

    Desk() {
        capture.setTempDir(temp.path());
        // A fixed clock makes the capture file name predictable: screen captures are expected at
        // the temp path plus ra_zididov_1700000000123.png.
        capture.setClock([] { return qint64(1700000000123); });
        // All three waits are cut to 100 ms so the hang cases finish quickly; hang messages then
        // read "0.1 s" rather than the defaults checked in limitsAreFourTwoAndThreeSeconds.
        capture.setLimits({100ms, 100ms, 100ms});
    }
    // The call log is cleared after init so later comparisons see only the window calls made by
    // the flow under test, not those made while starting.
    bool init() {
        auto done = finish(capture.init(&api));
        windowManager.calls.clear();
        return done->done && !done->error;
    }
    // Drives a flow task to completion; true only when it finished and recorded no error, which
    // holds even for flows that end by publishing an error message.
    bool run(QCoro::Task<> task) {
        auto done = finish(std::move(task));
        return done->done && !done->error;
    }
    // Parses the most recent request body as JSON; a default Json when nothing has been sent.
    Json lastBody() const {
        return server.requests().isEmpty() ? Json()
                                           : Json::parse(server.requests().last().body.toStdString());
    }
    // Plain files left in the temp dir, used to check whether the capture PNG was removed after
    // OCR.
    QStringList files() const { return QDir(temp.path()).entryList(QDir::Files); }
};

using KeyOutcome = FakeHotKeys::Outcome;

} // namespace

// Registered so these types can be used as QFETCH columns in the data-driven tests below.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(orvi::CaptureResult)

namespace orvi {
// For QCOMPARE's message when two results differ.
char *toString(const CaptureResult &r) {
    // Quotes a present value and prints none for nullopt, so a missing ipa or error can be told
    // apart from an empty string in a failure message.
    const auto opt = [](const std::optional<QString> &v) {
        return v ? '"' + *v + '"' : QStringLiteral("none");
    };
    // qstrdup hands QTest a heap copy of the UTF-8 bytes, which QTest frees after printing; the
    // temporary QByteArray ends with this statement.
    return qstrdup(
        QStringLiteral("{source \"%1\", translation \"%2\", ipa %3, word %4, kind %5, error %6}")
            .arg(r.source, r.translation, opt(r.ipa), r.isWord ? "yes" : "no", r.kind, opt(r.error))
            .toUtf8()
            .constData());
}
} // namespace orvi

class TestDesktopCapture : public QObject {
    Q_OBJECT
private slots:
    // Boundary cases for looksLikeWord: surrounding whitespace is trimmed first, any whitespace
    // left inside (space, tab, line break, U+00A0) makes it a phrase, and 40 characters is the
    // longest accepted. The 40 accented letters are single precomposed characters, so they count
    // like 40 plain ones.
    void wordRule_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("word");
        QTest::newRow("one word") << "apple" << true;
        QTest::newRow("surrounding spaces") << "  apple \n" << true;
        QTest::newRow("two words") << "apple pie" << false;
        QTest::newRow("tab inside") << "apple\tpie" << false;
        QTest::newRow("line break inside") << "apple\npie" << false;
        QTest::newRow("no-break space inside") << QString("apple\u00a0pie") << false;
        QTest::newRow("40 letters") << QString(40, u'a') << true;
        QTest::newRow("41 letters") << QString(41, u'a') << false;
        QTest::newRow("40 accented letters") << QString(40, u'ễ') << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces only") << "   " << false;
    }
    void wordRule() {
        QFETCH(QString, text);
        QFETCH(bool, word);
        QCOMPARE(DesktopCapture::looksLikeWord(text), word);
    }

    // The defaults are checked on their own because every Desk overrides them with 100 ms.
    void limitsAreFourTwoAndThreeSeconds() {
        const DesktopCapture::Limits limits;
        QCOMPARE(limits.windowManager, 4000ms);
        QCOMPARE(limits.unregister, 2000ms);
        QCOMPARE(limits.registerKey, 3000ms);
    }

    // Which pieces work decides the flags and the diagnostics line; the last failure is shown.
    void initReportsEachPiece_data() {
        QTest::addColumn<int>("clipboardKey");
        QTest::addColumn<int>("screenKey");
        QTest::addColumn<bool>("trayHost");
        QTest::addColumn<bool>("hotKeysOk");
        QTest::addColumn<QString>("diagnostics");
        // The second line appears only when something failed; with every piece working the
        // diagnostics are the single status line.
        QTest::newRow("all well") << int(KeyOutcome::Registers) << int(KeyOutcome::Registers) << true << true
                                  << "Tổ hợp: Ctrl+Shift+T / Ctrl+Shift+S · T: ✓ · S: ✓ · Khay: ✓";
        // T failing does not stop S from being tried and registered, and the error line names T.
        QTest::newRow("T taken, S still tried")
            << int(KeyOutcome::Taken) << int(KeyOutcome::Registers) << true << true
            << "Tổ hợp: Ctrl+Shift+T / Ctrl+Shift+S · T: ✗ · S: ✓ · Khay: ✓\n"
               "Lỗi gần nhất: hotkey T: Ctrl+Shift+T is already taken by another program";
        // hotKeysOk turns false only here, where neither key registered; with one key working it
        // stays true. The error line keeps the later S failure, not T's.
        QTest::newRow("both taken: the last failure")
            << int(KeyOutcome::Taken) << int(KeyOutcome::Taken) << true << false
            << "Tổ hợp: Ctrl+Shift+T / Ctrl+Shift+S · T: ✗ · S: ✗ · Khay: ✓\n"
               "Lỗi gần nhất: hotkey S: Ctrl+Shift+S is already taken by another program";
        // A registration that never answers counts as failed once the 100 ms limit passes,
        // reported as 0.1 s.
        QTest::newRow("T hangs past its limit")
            << int(KeyOutcome::Hangs) << int(KeyOutcome::Registers) << true << true
            << "Tổ hợp: Ctrl+Shift+T / Ctrl+Shift+S · T: ✗ · S: ✓ · Khay: ✓\n"
               "Lỗi gần nhất: hotkey T: no answer within 0.1 s";
        QTest::newRow("no tray host")
            << int(KeyOutcome::Registers) << int(KeyOutcome::Registers) << false << true
            << "Tổ hợp: Ctrl+Shift+T / Ctrl+Shift+S · T: ✓ · S: ✓ · Khay: ✗\n"
               "Lỗi gần nhất: tray: no system tray host is running";
    }
    void initReportsEachPiece() {
        // The key outcomes travel as int columns, since only the optional and CaptureResult types
        // are declared as metatypes, and are cast back when building the fake's map.
        QFETCH(int, clipboardKey);
        QFETCH(int, screenKey);
        QFETCH(bool, trayHost);
        QFETCH(bool, hotKeysOk);
        QFETCH(QString, diagnostics);
        Desk d;
        // Outcomes are keyed by Qt key, so each column decides what the fake does when that key is
        // registered.
        d.hotKeys.outcomes = {{Qt::Key_T, KeyOutcome(clipboardKey)}, {Qt::Key_S, KeyOutcome(screenKey)}};
        d.tray.hostPresent = trayHost;
        QVERIFY(d.init());
        QCOMPARE(d.capture.clipboardKeyOk(), clipboardKey == int(KeyOutcome::Registers));
        QCOMPARE(d.capture.screenKeyOk(), screenKey == int(KeyOutcome::Registers));
        QCOMPARE(d.capture.hotKeysOk(), hotKeysOk);
        QCOMPARE(d.capture.trayOk(), trayHost);
        QCOMPARE(d.capture.diagnostics(), diagnostics);
        // Without a tray icon to come back through, the close button keeps its meaning.
        QCOMPARE(d.windowManager.preventClose, trayHost);
    }

    // With no init every piece reads as failed, and setting a last error alone adds the second
    // line, so the text follows the current state rather than only what init reported.
    void diagnosticsWithoutAnyInit() {
        Desk d;
        QCOMPARE(d.capture.diagnostics(),
                 QStringLiteral("Tổ hợp: Ctrl+Shift+T / Ctrl+Shift+S · T: ✗ · S: ✗ · Khay: ✗"));
        d.capture.setLastError(QStringLiteral("windowManager: gone"));
        QCOMPARE(d.capture.diagnostics(),
                 QStringLiteral("Tổ hợp: Ctrl+Shift+T / Ctrl+Shift+S · T: ✗ · S: ✗ · Khay: ✗\n"
                                "Lỗi gần nhất: windowManager: gone"));
    }

    // A window manager that fails or never answers is noted, and the rest still runs.
    void windowManagerTroubleDoesNotStopInit_data() {
        QTest::addColumn<int>("ready");
        QTest::addColumn<QString>("error");
        QTest::newRow("fails") << int(FakeWindowManager::Ready::Fails)
                               << "windowManager: no window manager is running";
        QTest::newRow("hangs") << int(FakeWindowManager::Ready::Hangs)
                               << "windowManager: no answer within 0.1 s";
    }
    // Init carries on past a window-manager failure or hang and still sets up the tray and both
    // keys.
    void windowManagerTroubleDoesNotStopInit() {
        QFETCH(int, ready);
        QFETCH(QString, error);
        Desk d;
        d.windowManager.ready = FakeWindowManager::Ready(ready);
        // The unregister step is made to stall as well; init must wait out that limit too and go
        // on.
        d.hotKeys.unregisterHangs = true; // ignored too
        QVERIFY(d.init());
        QCOMPARE(d.capture.lastError(), error);
        QVERIFY(d.capture.trayOk());
        QVERIFY(d.capture.clipboardKeyOk());
        QVERIFY(d.capture.screenKeyOk());
        // Unregister was called once even though it hung, and its hang did not replace lastError,
        // which still names the window manager.
        QCOMPARE(d.hotKeys.unregisterCalls, 1);
    }

    // Both keys are Ctrl+Shift with random (version 4) UUIDs that differ from each other, then
    // each key is shown to start its own flow.
    void hotKeysAreCtrlShiftWithFreshIdentifiers() {
        Desk d;
        QVERIFY(d.init());
        QCOMPARE(d.hotKeys.attempts.size(), 2);
        QCOMPARE(d.hotKeys.attempts[0].key, Qt::Key_T);
        QCOMPARE(d.hotKeys.attempts[1].key, Qt::Key_S);
        for (const HotKey &k : d.hotKeys.attempts) {
            QCOMPARE(k.modifiers, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(k.id.version(), QUuid::Random);
        }
        QVERIFY(d.hotKeys.attempts[0].id != d.hotKeys.attempts[1].id);

        // The keys run the two flows.
        d.server.onJson("POST", "/v1/translate", 200, R"({"translation":"quả táo"})");
        d.clipboard.value = QStringLiteral("apple");
        // press reports whether a handler exists for the key; the flow it starts completes later,
        // so the result is polled with QTRY_.
        QVERIFY(d.hotKeys.press(Qt::Key_T));
        QTRY_VERIFY(d.popup.value().has_value());
        QCOMPARE(d.popup.value()->translation, QStringLiteral("quả táo"));
        // Cancelling the selection is enough to prove S reached the capturer, without needing an
        // OCR route.
        d.capturer.outcome = FakeCapturer::Outcome::Cancels;
        QVERIFY(d.hotKeys.press(Qt::Key_S));
        QTRY_COMPARE(d.capturer.paths.size(), 1);
    }

    // Before init neither flow does anything: both end without error, yet nothing is published,
    // sent or captured.
    void nothingHappensBeforeInit() {
        Desk d;
        d.clipboard.value = QStringLiteral("apple");
        QVERIFY(d.run(d.capture.translateClipboard()));
        QVERIFY(d.run(d.capture.translateScreen()));
        QVERIFY(!d.popup.value());
        QVERIFY(d.server.requests().isEmpty());
        QVERIFY(d.capturer.paths.isEmpty());
    }

    // What the clipboard holds decides the request and the popup.
    void clipboardFlow_data() {
        QTest::addColumn<std::optional<QString>>("clipboard");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("mode"); // "" when nothing is sent
        // Every empty case expects the same result: no source or translation, not a word, kind
        // clipboard and the empty-clipboard error.
        CaptureResult empty{"", "", std::nullopt, false, "clipboard", kEmpty};
        QTest::addColumn<CaptureResult>("shown");
        QTest::newRow("no text") << std::optional<QString>() << QByteArray() << "" << empty;
        QTest::newRow("empty") << std::optional<QString>("") << QByteArray() << "" << empty;
        QTest::newRow("spaces only") << std::optional<QString>(" \t\n ") << QByteArray() << "" << empty;
        // The request carries the trimmed text, apple, with mode word, and the answer's ipa is
        // passed to the popup unchanged.
        QTest::newRow("word") << std::optional<QString>("  apple\n")
                              << QByteArray(R"({"translation":"quả táo","ipa":"/ˈæp.əl/"})") << "word"
                              << CaptureResult{"apple", "quả táo",   QStringLiteral("/ˈæp.əl/"),
                                               true,    "clipboard", {}};
        // Missing fields give an empty translation and no ipa rather than an error.
        QTest::newRow("word without ipa or translation")
            << std::optional<QString>("apple") << QByteArray(R"({})") << "word"
            << CaptureResult{"apple", "", std::nullopt, true, "clipboard", {}};
        // A JSON null ipa also becomes nullopt.
        QTest::newRow("sentence") << std::optional<QString>("I like apples")
                                  << QByteArray(R"({"translation":"Tôi thích táo","ipa":null})") << "sentence"
                                  << CaptureResult{"I like apples", "Tôi thích táo", std::nullopt,
                                                   false,           "clipboard",     {}};
        // The length limit reaches the request: 41 letters go out with mode sentence.
        QTest::newRow("41 letters is a sentence")
            << std::optional<QString>(QString(41, u'a')) << QByteArray(R"({"translation":"?"})") << "sentence"
            << CaptureResult{QString(41, u'a'), "?", std::nullopt, false, "clipboard", {}};
    }
    void clipboardFlow() {
        QFETCH(std::optional<QString>, clipboard);
        QFETCH(QByteArray, answer);
        QFETCH(QString, mode);
        QFETCH(CaptureResult, shown);
        Desk d;
        QVERIFY(d.init());
        // Hidden, so bringing the window forward must include show; where it stays visible after
        // init, as in the failure tests, only above on and focus are logged.
        d.windowManager.visible = false; // hidden in the tray
        d.server.onJson("POST", "/v1/translate", 200, answer);
        d.clipboard.value = clipboard;
        QVERIFY(d.run(d.capture.translateClipboard()));
        if (mode.isEmpty()) {
            QVERIFY(d.server.requests().isEmpty());
        } else {
            QCOMPARE(d.server.requests().size(), 1);
            // Comparing whole dumps checks the entire body, so an extra or differently named field
            // fails the test.
            QCOMPARE(d.lastBody().dump(),
                     (Json{{"text", shown.source.toStdString()}, {"mode", mode.toStdString()}}).dump());
        }
        // A popup is published even when nothing was sent; for the empty cases it carries the
        // empty-clipboard error.
        QVERIFY(d.popup.value());
        QCOMPARE(*d.popup.value(), shown);
        // Brought forward: on top, shown, focused, in that order.
        QCOMPARE(d.windowManager.calls, (QStringList{"above on", "show", "focus"}));
    }

    // A 500, a 401 and a 200 whose body is the wrong shape must all end the same way.
    void clipboardFailures_data() {
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<int>("status");
        QTest::newRow("server error") << false << 500;
        QTest::newRow("signed out") << false << 401;
        QTest::newRow("wrong shape") << false << 200;
        QTest::newRow("unreadable clipboard") << true << 200;
    }
    void clipboardFailures() {
        QFETCH(bool, unreadable);
        QFETCH(int, status);
        Desk d;
        QVERIFY(d.init());
        // Error statuses carry an error object; the 200 case answers with the array [1], which is
        // not a translation object.
        d.server.onJson("POST", "/v1/translate", status, status == 200 ? "[1]" : R"({"error":"x"})");
        d.clipboard.value = QStringLiteral("apple");
        d.clipboard.fails = unreadable;
        QVERIFY(d.run(d.capture.translateClipboard()));
        // An unreadable clipboard is treated like an empty one, with no source; translation
        // failures keep the source text and show the generic failure.
        const CaptureResult expected =
            unreadable ? CaptureResult{"", "", std::nullopt, false, "clipboard", kEmpty}
                       : CaptureResult{"apple", "", std::nullopt, false, "clipboard", kTranslateFailed};
        QCOMPARE(*d.popup.value(), expected);
        // The window is still visible after init, so no show appears in the log.
        QCOMPARE(d.windowManager.calls, (QStringList{"above on", "focus"}));
    }

    // Overlapping translations each publish; the one that ends last is what shows.
    void laterAnswerWins() {
        Desk d;
        QVERIFY(d.init());
        // This reply is delayed, keeping the first request in flight while the second one runs to
        // completion.
        FakeServer::Reply slow{200, {{"Content-Type", "application/json"}}, R"({"translation":"chậm"})", 300};
        d.server.on("POST", "/v1/translate", slow);
        d.clipboard.value = QStringLiteral("slow");
        // start leaves the first flow running; waiting for its request to reach the server fixes
        // the order of the two requests.
        auto first = start(d.capture.translateClipboard());
        QTRY_COMPARE(d.server.requests().size(), 1);
        // The new route answers the second request at once, while the first still waits for its
        // delayed reply.
        d.server.onJson("POST", "/v1/translate", 200, R"({"translation":"nhanh"})");
        d.clipboard.value = QStringLiteral("fast");
        QVERIFY(d.run(d.capture.translateClipboard()));
        // The fast answer shows first, then the slow one overwrites it when it lands: results are
        // not ordered by when their requests started.
        QCOMPARE(d.popup.value()->translation, QStringLiteral("nhanh"));
        QTRY_VERIFY(first->done);
        QCOMPARE(d.popup.value()->source, QStringLiteral("slow"));
    }

    // Cancelling the region selection is silent: no popup, no request and no window call.
    void screenCancelLeavesEverythingAlone() {
        Desk d;
        QVERIFY(d.init());
        d.capturer.outcome = FakeCapturer::Outcome::Cancels;
        QVERIFY(d.run(d.capture.translateScreen()));
        // The file path is the temp dir plus the fixed clock value, chosen before the capturer is
        // asked.
        QCOMPARE(d.capturer.paths, QStringList{d.temp.path() + "/ra_zididov_1700000000123.png"});
        QVERIFY(!d.popup.value());
        QVERIFY(d.server.requests().isEmpty());
        QVERIFY(d.windowManager.calls.isEmpty());
        // An empty selection file counts as a cancel too.
        d.capturer.outcome = FakeCapturer::Outcome::Selects;
        // With no PNG bytes, a selection produces an empty file, which the service treats as a
        // cancel.
        d.capturer.png.clear();
        // A new clock value gives the second capture a name different from the first.
        d.capture.setClock([] { return qint64(1700000000124); });
        QVERIFY(d.run(d.capture.translateScreen()));
        QVERIFY(!d.popup.value());
        QVERIFY(d.server.requests().isEmpty());
    }

    // The read text is trimmed and judged by the word rule. When the translation is missing or
    // empty, the nothing-read text is shown in its place rather than an error.
    void screenFlow_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<CaptureResult>("shown");
        QTest::newRow("word") << QByteArray(R"({"text":" apple \n","translation":"quả táo"})")
                              << CaptureResult{"apple", "quả táo", std::nullopt, true, "screen", {}};
        QTest::newRow("no translation")
            << QByteArray(R"({"text":"apple"})")
            << CaptureResult{"apple", kNothingRead, std::nullopt, true, "screen", {}};
        QTest::newRow("empty translation")
            << QByteArray(R"({"text":"The quick fox","translation":""})")
            << CaptureResult{"The quick fox", kNothingRead, std::nullopt, false, "screen", {}};
        // Even when no text was read a popup appears, with an empty source and not a word.
        QTest::newRow("nothing read")
            << QByteArray(R"({})") << CaptureResult{"", kNothingRead, std::nullopt, false, "screen", {}};
    }
    void screenFlow() {
        QFETCH(QByteArray, answer);
        QFETCH(CaptureResult, shown);
        Desk d;
        QVERIFY(d.init());
        d.server.onJson("POST", "/v1/ocr", 200, answer);
        QVERIFY(d.run(d.capture.translateScreen()));
        QCOMPARE(d.server.requests().size(), 1);
        // The capture is sent as a PNG data URL in base64 together with translateTo vi, so the
        // service must read back exactly the bytes the capturer wrote.
        const Json body{{"imageBase64", "data:image/png;base64," + d.capturer.png.toBase64().toStdString()},
                        {"translateTo", "vi"}};
        QCOMPARE(d.lastBody().dump(), body.dump());
        QCOMPARE(*d.popup.value(), shown);
        QCOMPARE(d.windowManager.calls, (QStringList{"above on", "focus"}));
        QVERIFY(d.files().isEmpty()); // read, then removed
    }

    // A failure shows the screen error; the capture file stays when it was made.
    void screenFailures_data() {
        QTest::addColumn<int>("capturer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("left");
        const QStringList file{"ra_zididov_1700000000123.png"};
        // When grabbing fails no file was ever written, so nothing is left.
        QTest::newRow("grab fails") << int(FakeCapturer::Outcome::Fails) << 200 << QStringList();
        QTest::newRow("ocr fails") << int(FakeCapturer::Outcome::Selects) << 500 << file;
        QTest::newRow("ocr answers a list") << int(FakeCapturer::Outcome::Selects) << 200 << file;
    }
    void screenFailures() {
        QFETCH(int, capturer);
        QFETCH(int, status);
        QFETCH(QStringList, left);
        Desk d;
        QVERIFY(d.init());
        d.capturer.outcome = FakeCapturer::Outcome(capturer);
        // For the 200 case the OCR answer is an empty array, which has no text or translation
        // fields to read.
        d.server.onJson("POST", "/v1/ocr", status, status == 200 ? "[]" : R"({"error":"ocr_failed"})");
        QVERIFY(d.run(d.capture.translateScreen()));
        // Every screen failure shows the same result: empty source and translation, not a word,
        // and the screen error.
        QCOMPARE(*d.popup.value(), (CaptureResult{"", "", std::nullopt, false, "screen", kScreenFailed}));
        QCOMPARE(d.windowManager.calls, (QStringList{"above on", "focus"}));
        QCOMPARE(d.files(), left);
    }

    // dismiss only drops the always-on-top state; the window is neither hidden nor refocused.
    void dismissTurnsAlwaysOnTopOff() {
        Desk d;
        QVERIFY(d.init());
        d.capture.dismiss();
        QCOMPARE(d.windowManager.calls, QStringList{"above off"});
    }

    // Separators in the menu are entries with empty id and label and the third field set; the tray
    // helper in the other test skips them by their empty label.
    void trayMenuAndIcon() {
        Desk d;
        QVERIFY(d.init());
        QCOMPARE(d.tray.toolTip, QStringLiteral("Orvi — Dịch mọi lúc"));
        QCOMPARE(d.tray.icon, OrviTray::bundledAsset());
#ifndef Q_OS_WIN
        QVERIFY(QFileInfo::exists(d.tray.icon)); // in the resources
#endif
        const QList<TrayMenuEntry> menu{
            {"show", "Mở Orvi"},
            {"", "", true},
            {"clip", "Dịch clipboard  (Ctrl+Shift+T)"},
            {"shot", "Chụp & dịch màn hình  (Ctrl+Shift+S)"},
            {"", "", true},
            {"quit", "Thoát Orvi"},
        };
        QCOMPARE(d.tray.menu, menu);
    }

    // assetBeside replaces the executable's name with assets\tray_icon.ico in the same folder,
    // keeping Windows separators.
    void iconPathBesideTheWindowsExecutable() {
        QCOMPARE(OrviTray::assetBeside(QStringLiteral(R"(C:\Program Files\Orvi\orvi.exe)")),
                 QStringLiteral(R"(C:\Program Files\Orvi\assets\tray_icon.ico)"));
    }

    void trayEvents() {
        Desk d;
        QVERIFY(d.init());
        // The close button hides the window; the application keeps running.
        d.windowManager.requestClose();
        QCOMPARE(d.windowManager.calls, QStringList{"hide"});
        QVERIFY(!d.windowManager.visible);
        d.windowManager.calls.clear();
        // A left click shows and focuses, without keeping the window on top.
        d.tray.clickLeft();
        QTRY_COMPARE(d.windowManager.calls, (QStringList{"show", "focus"}));
        // A right click pops the menu up exactly once.
        d.tray.clickRight();
        QCOMPARE(d.tray.popUps, 1);
        d.windowManager.calls.clear();
        // "Dịch clipboard" runs the clipboard flow, "Mở Orvi" shows the window.
        d.clipboard.value.reset();
        d.tray.choose(QStringLiteral("clip"));
        QTRY_VERIFY(d.popup.value().has_value());
        QCOMPARE(d.popup.value()->error, std::optional<QString>(kEmpty));
        d.capturer.outcome = FakeCapturer::Outcome::Cancels;
        // Cancelling the capture proves the shot entry started the screen flow.
        d.tray.choose(QStringLiteral("shot"));
        QTRY_COMPARE(d.capturer.paths.size(), 1);
        d.windowManager.calls.clear();
        d.tray.choose(QStringLiteral("show"));
        QTRY_COMPARE(d.windowManager.calls, (QStringList{"show", "focus"}));
        d.windowManager.calls.clear();
        // An unknown id is ignored and makes no window call.
        d.tray.choose(QStringLiteral("unknown"));
        QVERIFY(d.windowManager.calls.isEmpty());
        // Quitting: close prevention off, icon gone, window closed, in that order.
        d.tray.choose(QStringLiteral("quit"));
        // Waiting until the window is destroyed ensures the whole quit sequence ran before its log
        // and the icon removal are checked.
        QTRY_VERIFY(d.windowManager.destroyed);
        QCOMPARE(d.windowManager.calls, (QStringList{"allow close", "destroy"}));
        QVERIFY(d.tray.removed);
    }

    // The selection is cut from the frozen screenshot in device pixels, its end edges excluded.
    void cropOfTheSelection_data() {
        QTest::addColumn<QRectF>("selection");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QRect>("device");
        // A reversed drag is normalized to the same 300 by 200 rectangle.
        QTest::newRow("drag 60,60 to 360,260")
            << QRectF(QPointF(60, 60), QPointF(360, 260)) << 1.0 << QRect(60, 60, 300, 200);
        QTest::newRow("dragged up and left")
            << QRectF(QPointF(360, 260), QPointF(60, 60)) << 1.0 << QRect(60, 60, 300, 200);
        // At scale 2 every coordinate and size doubles: 10,20 sized 30 by 40 becomes 20,40 sized
        // 60 by 80.
        QTest::newRow("scale 2") << QRectF(10, 20, 30, 40) << 2.0 << QRect(20, 40, 60, 80);
        // Columns 10 to 31 scale to 15 to 46.5, and the cut is 32 wide (columns 15 to 46), so a
        // pixel partly covered at the end is kept.
        QTest::newRow("scale 1.5") << QRectF(10, 10, 21, 21) << 1.5 << QRect(15, 15, 32, 32);
        // Clipped to the 800 by 600 shot: 700 plus 400 is cut to 100 wide, and 500 plus 400 to 100
        // high.
        QTest::newRow("past the edge") << QRectF(700, 500, 400, 400) << 1.0 << QRect(700, 500, 100, 100);
        // A selection with zero width or height gives a null image.
        QTest::newRow("a plain click") << QRectF(100, 100, 0, 0) << 1.0 << QRect();
        QTest::newRow("no height") << QRectF(100, 100, 50, 0) << 1.0 << QRect();
    }
    void cropOfTheSelection() {
        QFETCH(QRectF, selection);
        QFETCH(qreal, scale);
        QFETCH(QRect, device);
        // Each pixel's colour encodes its coordinates: x and y modulo 256 in red and green, their
        // 256 blocks in blue. A shifted or scaled cut therefore compares unequal.
        QImage shot(800, 600, QImage::Format_RGB32);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                shot.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
        const QImage cut = OverlayRegionCapturer::crop(shot, selection, scale);
        if (device.isNull()) {
            QVERIFY(cut.isNull());
            return;
        }
        QCOMPARE(cut.size(), device.size());
        // QImage equality compares every pixel, proving exactly the expected area was taken.
        QCOMPARE(cut, shot.copy(device));
    }

    // The capture may hold private text: a new file, for its owner only, never over another file.
    void captureFileIsPrivateAndNew() {
        QTemporaryDir dir;
        const QString path = dir.filePath("ra_zididov_1.png");
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        OverlayRegionCapturer::writePrivatePng(image, path);
        QFile file(path);
        // The User flags describe the current user and are masked out; of the remaining bits only
        // owner read and write may be set.
        QCOMPARE(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(QImage(path).size(), QSize(30, 20));
        const qint64 size = file.size();
        // Writing to an existing path throws std::runtime_error, and the unchanged size shows the
        // first file was left as it was.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, OverlayRegionCapturer::writePrivatePng(
                                                         QImage(5, 5, QImage::Format_RGB32), path));
        QCOMPARE(QFile(path).size(), size);
    }

    // Without a tray host close prevention stays off, so a close request reaches no handler and
    // nothing is logged.
    void closeWithoutTrayIsNotIntercepted() {
        Desk d;
        d.tray.hostPresent = false;
        QVERIFY(d.init());
        d.windowManager.requestClose();
        QVERIFY(d.windowManager.calls.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDesktopCapture)
#include "tst_desktop_capture.moc"
