/*
 * Tests the capture popup at two levels. The first is CapturePopupState over a CapturePopupSlot,
 * where publish opens the popup with a CaptureResult and clear closes it. The second is the full
 * application window from Main.qml, where the process-wide capturePopup() slot drives the QML
 * popup above a test page. State tests cover the title, save eligibility and error for each
 * result, the save request and the status each server answer gives, and dropping late answers.
 * Window tests drive mouse and keys to check layout, focus above a sheet or dialog, held-back
 * shortcuts, Tab order, accessible names and copying.
 */
#include "capture_popup_slot.h"
#include "capture_popup_state.h"
#include "task_helpers.h"
#include "view_fixture.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace orvi;
using namespace orvi::test;

namespace {

// The fourth field is true for the word results, which the tests expect to be savable, and false
// for the sentence. The fifth is the kind, "clipboard" or "screen". The last is an error message.
const CaptureResult kWord{"apple", "quả táo", QStringLiteral("/ˈæp.əl/"), true, "clipboard", {}};
// A screen word whose translation is a fixed placeholder text. It is still savable, and
// saveStatuses shows the placeholder is sent as the meaning with sourceType ocr.
const CaptureResult kScreenWord{"apple", "(không nhận diện được văn bản)", std::nullopt, true, "screen", {}};
const CaptureResult kSentence{"I like apples", "Tôi thích táo", std::nullopt, false, "clipboard", {}};
// An error result with empty text, shown with only the error and the close button.
const CaptureResult kError{"",    "",       std::nullopt,
                           false, "screen", QStringLiteral("Không chụp/OCR được màn hình.")};

// Status texts the state shows after a save: deduped false, deduped true, and a failed answer, in
// that order.
const QString kSaved = QStringLiteral("✓ Đã lưu — sẽ nhắc ôn lại!");
const QString kDeduped = QStringLiteral("✓ Đã có trong sổ từ");
const QString kSaveFailed = QStringLiteral("⚠️ Lưu thất bại, thử lại.");

// The real application window (Main.qml) with the process-wide popup slot, showing a page that
// holds the add sheet, a modal dialog and window shortcuts.
struct AppWindow : ViewFixture {
    // Reset at the end of the destructor, after the slot is cleared and its close action removed.
    std::unique_ptr<QQuickWindow> app;
    // Counts calls to the slot's close action; tests compare it after each close.
    int closeActions = 0;

    // The slot is process-wide, so it is cleared on entry and exit to keep one test's result out
    // of the next. The close action captures this, so the destructor removes it.
    AppWindow() {
        capturePopup().clear();
        capturePopup().setCloseAction([this] { ++closeActions; });
    }
    ~AppWindow() {
        capturePopup().clear();
        capturePopup().setCloseAction({});
        app.reset();
    }
    // Loads Main.qml with page set to the test page, then sizes and shows the window. Returns true
    // only once the window is exposed and the page item is found; a load failure logs the
    // component's errors and returns false.
    bool start() {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Orvi/App/Main.qml")));
        app.reset(qobject_cast<QQuickWindow *>(component.createWithInitialProperties(
            {{QStringLiteral("page"), QUrl(QStringLiteral("qrc:/tests/PopupTestPage.qml"))}})));
        if (!app) {
            qWarning().noquote() << component.errorString();
            return false;
        }
        app->resize(1000, 700);
        app->show();
        app->requestActivate();
        return QTest::qWaitForWindowExposed(app.get()) &&
               QTest::qWaitFor([&] { return item("testPage") != nullptr; });
    }
    // item searches from the window's content item and object from the window itself; tests use
    // object to reach the sheet and the dialog.
    QQuickItem *item(const QString &name) const { return findIn<QQuickItem>(app->contentItem(), name); }
    QObject *object(const QString &name) const { return findIn<QObject>(app.get(), name); }
    QQuickItem *popup() const { return item(QStringLiteral("capturePopup")); }
    QQuickItem *page() const { return item(QStringLiteral("testPage")); }
    // Reads an integer counter kept by the test page, such as adds or tabChoices.
    int pageCount(const char *name) const { return page()->property(name).toInt(); }
    // True when the item with active focus is the popup or inside it; false when nothing has focus
    // or no popup is found.
    bool popupHasFocus() const {
        QQuickItem *focus = app->activeFocusItem();
        return focus && popup() && (focus == popup() || popup()->isAncestorOf(focus));
    }
    // Scene coordinates of the item's centre, for clicks, or (0,0) when the item is missing.
    QPoint centreOf(const QString &name) const {
        QQuickItem *i = item(name);
        return i ? i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint() : QPoint();
    }
    void click(QPoint at) { QTest::mouseClick(app.get(), Qt::LeftButton, {}, at); }
    void key(int key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(app.get(), Qt::Key(key), mods); }
    QString text(const QString &name) const {
        QQuickItem *i = item(name);
        // A missing item yields a marker text naming it, so a comparison fails with a readable
        // value instead of crashing.
        return i ? i->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    bool shows(const QString &name) const {
        QQuickItem *i = item(name);
        return i && i->isVisible();
    }
    void shoot(const QString &name) {
        // Screenshots are saved only when ORVI_SHOTS names a folder, so normal runs write no
        // files.
        const QString dir = qEnvironmentVariable("ORVI_SHOTS");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        app->grabWindow().save(dir + "/" + name + ".png");
    }
};

} // namespace

// Registered so CaptureResult can be a QTest data column.
Q_DECLARE_METATYPE(orvi::CaptureResult)

class TestCapturePopup : public QObject {
    Q_OBJECT
private slots:
    // What the state gives the view for each kind of result.
    void stateFields_data() {
        QTest::addColumn<CaptureResult>("result");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("canSave");
        QTest::addColumn<QString>("error");
        // The title follows only the kind, one text for clipboard and one for screen. canSave is
        // true only for a word without an error, as the last row shows.
        QTest::newRow("clipboard word") << kWord << "Dịch từ clipboard" << true << "";
        QTest::newRow("screen word with the placeholder") << kScreenWord << "Dịch từ màn hình" << true << "";
        QTest::newRow("sentence") << kSentence << "Dịch từ clipboard" << false << "";
        QTest::newRow("error") << kError << "Dịch từ màn hình" << false << "Không chụp/OCR được màn hình.";
        QTest::newRow("error on a word")
            << CaptureResult{"apple", "", std::nullopt, true, "clipboard", QStringLiteral("Dịch thất bại.")}
            << "Dịch từ clipboard" << false << "Dịch thất bại.";
    }
    void stateFields() {
        QFETCH(CaptureResult, result);
        QFETCH(QString, title);
        QFETCH(bool, canSave);
        QFETCH(QString, error);
        CapturePopupSlot slot;
        // A private slot and a state with no API client, so publish and clear drive open without
        // touching the process-wide slot.
        CapturePopupState state(&slot, nullptr);
        QVERIFY(!state.open());
        slot.publish(result);
        QVERIFY(state.open());
        QCOMPARE(state.title(), title);
        QCOMPARE(state.canSave(), canSave);
        QCOMPARE(state.hasError(), !error.isEmpty());
        QCOMPARE(state.error(), error);
        // isScreen depends on the kind field alone.
        QCOMPARE(state.isScreen(), result.kind == u"screen");
        slot.clear();
        QVERIFY(!state.open());
    }

    // The body of the save, and the status its answer gives; the button is usable again after.
    void saveStatuses_data() {
        QTest::addColumn<CaptureResult>("result");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        // The POST body expected for kWord: term, meaning, IPA and source type clipboard.
        const QByteArray wordBody =
            R"({"term":"apple","meaningVi":"quả táo","ipa":"/ˈæp.əl/","sourceType":"clipboard"})";
        QTest::newRow("new word") << kWord << 200 << QByteArray(R"({"id":1,"deduped":false})") << wordBody
                                  << kSaved;
        QTest::newRow("already there")
            << kWord << 200 << QByteArray(R"({"id":1,"deduped":true})") << wordBody << kDeduped;
        // A deduped value that is not a boolean counts as a new word. A 500 status, or a body that
        // is not an object, gives the failure status.
        QTest::newRow("deduped not a boolean")
            << kWord << 200 << QByteArray(R"({"deduped":"yes"})") << wordBody << kSaved;
        QTest::newRow("server error")
            << kWord << 500 << QByteArray(R"({"error":"x"})") << wordBody << kSaveFailed;
        QTest::newRow("wrong shape") << kWord << 200 << QByteArray("[]") << wordBody << kSaveFailed;
        // For a screen result the IPA goes out as null and the source type as ocr.
        QTest::newRow("screen word saves the placeholder as its meaning")
            << kScreenWord << 200 << QByteArray(R"({"deduped":false})")
            << QByteArray(
                   R"j({"term":"apple","meaningVi":"(không nhận diện được văn bản)","ipa":null,"sourceType":"ocr"})j")
            << kSaved;
    }
    void saveStatuses() {
        QFETCH(CaptureResult, result);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        ApiFixture f;
        f.server.onJson("POST", "/v1/vocab", status, answer);
        CapturePopupSlot slot;
        CapturePopupState state(&slot, &f.api);
        slot.publish(result);
        QSignalSpy changes(&state, &CapturePopupState::changed);
        state.saveWord();
        // saving turns on and the status clears at once; the answer comes through the event loop,
        // hence the polling after.
        QVERIFY(state.saving());
        QCOMPARE(state.status(), QString());
        QTRY_VERIFY(!state.saving());
        QCOMPARE(state.status(), shown);
        QCOMPARE(f.server.requests().size(), 1);
        // Both sides are parsed and dumped before comparing, so only the content counts, not key
        // order or spacing.
        QCOMPARE(Json::parse(f.server.requests()[0].body.toStdString()).dump(),
                 Json::parse(body.toStdString()).dump());
        QCOMPARE(changes.size(), 2); // saving, then its outcome
        // Pressing again sends the word again.
        state.saveWord();
        // The second press reaches the server again; the state does not skip a word it has already
        // saved.
        QTRY_COMPARE(f.server.requests().size(), 2);
    }

    void twoSavesOfOneWord() {
        ApiFixture f;
        CapturePopupSlot slot;
        CapturePopupState state(&slot, &f.api);
        slot.publish(kWord);
        f.server.onJson("POST", "/v1/vocab", 200, R"({"deduped":false})");
        state.saveWord();
        // Each save shows the latest answer, so the same word moves from saved to deduped when the
        // server's reply changes.
        QTRY_COMPARE(state.status(), kSaved);
        f.server.onJson("POST", "/v1/vocab", 200, R"({"deduped":true})");
        state.saveWord();
        QTRY_COMPARE(state.status(), kDeduped);
    }

    // A new result starts clean, and the earlier word's late answer stays out of it.
    void newResultStartsClean() {
        ApiFixture f;
        CapturePopupSlot slot;
        CapturePopupState state(&slot, &f.api);
        slot.publish(kWord);
        f.server.onJson("POST", "/v1/vocab", 200, R"({"deduped":false})");
        state.saveWord();
        QTRY_COMPARE(state.status(), kSaved);
        slot.publish(kScreenWord);
        // Publishing another result clears the status at once.
        QCOMPARE(state.status(), QString());

        FakeServer::Reply slow{200, {{"Content-Type", "application/json"}}, R"({"deduped":true})", 300};
        // From here the server answers slowly, so the state is still saving when the next publish
        // or clear arrives.
        f.server.on("POST", "/v1/vocab", slow);
        state.saveWord();
        QVERIFY(state.saving());
        // A new publish ends saving at once. The first request still reaches the server, but its
        // deduped answer must not set a status on the new result.
        slot.publish(kWord);
        QVERIFY(!state.saving());
        QTRY_COMPARE(f.server.requests().size(), 2);
        QTest::qWait(500); // past the slow answer
        QCOMPARE(state.status(), QString());
        QVERIFY(!state.saving());
        // A popup closed while saving stays closed and quiet.
        f.server.on("POST", "/v1/vocab", slow);
        state.saveWord();
        // Clearing while the request is out closes the popup; the late answer must neither reopen
        // it nor set a status.
        slot.clear();
        QTest::qWait(500);
        QVERIFY(!state.open());
        QCOMPARE(state.status(), QString());
    }

    void closeEmptiesTheSlotThenRunsTheAction() {
        CapturePopupSlot slot;
        QStringList order;
        // The action records whether the slot still holds a result when it runs. "closed" shows
        // that close empties the slot before running the action.
        slot.setCloseAction([&] { order << (slot.value() ? "open" : "closed"); });
        CapturePopupState state(&slot, nullptr);
        slot.publish(kWord);
        state.close();
        QCOMPARE(order, QStringList{"closed"});
    }

    // The card's rows for each kind of result.
    void cardRows() {
        AppWindow w;
        QVERIFY(w.start());
        // The popup stays hidden until something is published to the process-wide slot.
        QVERIFY(!w.shows("capturePopup"));
        capturePopup().publish(kWord);
        QTRY_VERIFY(w.shows("capturePopup"));
        QCOMPARE(w.text("capturePopupTitle"), QStringLiteral("Dịch từ clipboard"));
        QCOMPARE(w.text("capturePopupSource"), QStringLiteral("apple"));
        QCOMPARE(w.text("capturePopupIpa"), QStringLiteral("/ˈæp.əl/"));
        QCOMPARE(w.text("capturePopupTranslation"), QStringLiteral("quả táo"));
        QVERIFY(w.shows("capturePopupIpa"));
        QVERIFY(w.shows("capturePopupSave"));
        QVERIFY(!w.shows("capturePopupError"));
        QCOMPARE(w.item("capturePopupClose")->property("tip").toString(), QStringLiteral("Đóng"));
        QCOMPARE(w.item("capturePopupKindIcon")->property("name").toString(),
                 QStringLiteral("content_paste"));
        w.shoot("capture_popup_word");

        // A sentence hides the save button and the IPA row.
        capturePopup().publish(kSentence);
        QVERIFY(!w.shows("capturePopupSave"));
        QVERIFY(!w.shows("capturePopupIpa"));

        // An error hides the source and translation and shows only the error; the title and icon
        // follow its screen kind.
        capturePopup().publish(kError);
        QVERIFY(w.shows("capturePopupError"));
        QCOMPARE(w.text("capturePopupError"), QStringLiteral("Không chụp/OCR được màn hình."));
        QVERIFY(!w.shows("capturePopupSource"));
        QVERIFY(!w.shows("capturePopupTranslation"));
        QVERIFY(!w.shows("capturePopupSave"));
        QCOMPARE(w.text("capturePopupTitle"), QStringLiteral("Dịch từ màn hình"));
        QCOMPARE(w.item("capturePopupKindIcon")->property("name").toString(),
                 QStringLiteral("screenshot_monitor"));

        // A long source is cut at four lines; the translation shows whole and as plain text.
        const QString longText = QString("the quick brown fox jumps over the lazy dog ").repeated(30);
        // Bold tags around the translation check that it is shown as literal text, not as rich
        // text.
        capturePopup().publish({longText, "<b>" + longText + "</b>", std::nullopt, false, "clipboard", {}});
        QVERIFY(w.item("capturePopupSource")->property("truncated").toBool());
        QTRY_COMPARE(w.item("capturePopupSource")->property("lineCount").toInt(), 4);
        QCOMPARE(w.text("capturePopupTranslation"), "<b>" + longText + "</b>");
        QCOMPARE(w.item("capturePopupTranslation")->property("textFormat").toInt(), 0); // PlainText
        QQuickItem *card = w.item("capturePopupCard");
        // Even with 30 repeats of the text, the card fits in the window less 24.
        QVERIFY(card->height() <= w.app->height() - 24);
        w.shoot("capture_popup_long");

        // The card: 24 from the top, centred, at most 460 wide, at least 16 from each side.
        QCOMPARE(card->mapToScene(QPointF(0, 0)).y(), 24.0);
        QCOMPARE(card->width(), 460.0);
        // Centred means twice the left gap plus the width equals the window width: in a 1000 wide
        // window, 270 * 2 + 460 = 1000.
        QCOMPARE(card->x() * 2 + card->width(), w.app->width() * 1.0);
        w.app->resize(400, 700);
        // At 400 wide the side margins win over the 460 limit: 400 minus 16 on each side is 368.
        QTRY_COMPARE(card->width(), 400.0 - 32);
    }

    // Above the open add sheet: the popup takes the pointer and the keys, the window's shortcuts
    // wait, and closing it leaves the sheet open as it was.
    void aboveTheAddSheet() {
        AppWindow w;
        QVERIFY(w.start());
        // openSheet is a method of the test page, called by name.
        QMetaObject::invokeMethod(w.page(), "openSheet");
        QObject *sheet = w.object(QStringLiteral("addSheet"));
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("opened").toBool());

        w.server.onJson("POST", "/v1/vocab", 200, R"({"deduped":false})");
        // Remembered so the end can check that focus comes back to it.
        QQuickItem *before = w.app->activeFocusItem();
        QVERIFY(before);
        capturePopup().publish(kWord);
        QTRY_VERIFY(w.shows("capturePopup"));
        QTRY_VERIFY(w.popupHasFocus());
        w.shoot("capture_popup_above_sheet");

        // The save button, where it is drawn, takes the click.
        w.click(w.centreOf("capturePopupSave"));
        QTRY_COMPARE(w.text("capturePopupStatus"), kSaved);
        QCOMPARE(w.server.requests().size(), 1);

        // A click on the dimming layer, over the sheet, closes only the popup.
        w.click(QPoint(w.app->width() / 2, w.app->height() - 40));
        QTRY_VERIFY(!w.shows("capturePopup"));
        // Closing through the view empties the slot and runs the close action once.
        QVERIFY(!capturePopup().value());
        QCOMPARE(w.closeActions, 1);
        // Waits so a late close of the sheet, had one been set off, would show in the checks
        // below.
        QTest::qWait(300);
        QVERIFY(sheet->property("opened").toBool());
        QVERIFY(sheet->property("visible").toBool());
        QVERIFY(w.item("addSheetContent"));

        // Escape closes the popup, not the sheet under it.
        capturePopup().publish(kSentence);
        QTRY_VERIFY(w.popupHasFocus());
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(!w.shows("capturePopup"));
        QCOMPARE(w.closeActions, 2);
        QTest::qWait(300);
        QVERIFY(sheet->property("opened").toBool());
        QCOMPARE(w.app->activeFocusItem(), before); // the keyboard is back where it was
    }

    void aboveADialog() {
        AppWindow w;
        QVERIFY(w.start());
        QMetaObject::invokeMethod(w.page(), "openDialog");
        QObject *dialog = w.object(QStringLiteral("testDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        auto *field = w.item(QStringLiteral("dialogField"));
        QVERIFY(field);
        // Focus is put in the dialog's field so the test can see it move to the popup and come
        // back.
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());

        capturePopup().publish(kWord);
        QTRY_VERIFY(w.popupHasFocus());
        w.shoot("capture_popup_above_dialog");
        // Typing goes to the popup, not to the dialog's field.
        w.key(Qt::Key_X);
        // The field keeps its preset text, so the X key went to the popup.
        QCOMPARE(field->property("text").toString(), QStringLiteral("giữ nguyên"));
        // The close button, drawn over the dialog's dimming, takes the click.
        w.click(w.centreOf("capturePopupClose"));
        QTRY_VERIFY(!w.shows("capturePopup"));
        QCOMPARE(w.closeActions, 1);
        QVERIFY(dialog->property("opened").toBool());
        // After the popup closes, focus returns to the dialog's field.
        QTRY_VERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("text").toString(), QStringLiteral("giữ nguyên"));
    }

    // The window's shortcuts wait while the popup shows; Tab stays inside the popup; Enter saves;
    // Ctrl+C copies the selected translation.
    void keyboard() {
        AppWindow w;
        QVERIFY(w.start());
        w.server.onJson("POST", "/v1/vocab", 200, R"({"deduped":true})");
        w.key(Qt::Key_N, Qt::ControlModifier); // the page's shortcuts work
        QCOMPARE(w.pageCount("adds"), 1);
        capturePopup().publish(kWord);
        QTRY_VERIFY(w.popupHasFocus());
        // With the popup focused, neither Ctrl+2 nor Ctrl+N reaches the page, so both counters
        // keep their values.
        w.key(Qt::Key_2, Qt::ControlModifier);
        w.key(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(w.pageCount("tabChoices"), 0);
        QCOMPARE(w.pageCount("adds"), 1);
        QVERIFY(w.popupHasFocus());
        QSet<QString> reached;
        // Six Tab presses go round the popup's controls. Each one must stay inside the popup, and
        // the set of controls reached must be exactly save, close and translation.
        for (int i = 0; i < 6; ++i) {
            QVERIFY(w.popupHasFocus());
            reached << w.app->activeFocusItem()->objectName();
            w.key(Qt::Key_Tab);
        }
        QCOMPARE(reached,
                 (QSet<QString>{"capturePopupSave", "capturePopupClose", "capturePopupTranslation"}));
        // Each has a name for assistive technology.
        for (const QString &name : reached) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w.item(name));
            QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), qPrintable(name));
        }

        // Return triggers the save; the server answers deduped, and focus stays in the popup
        // afterwards.
        w.key(Qt::Key_Return);
        QTRY_COMPARE(w.text("capturePopupStatus"), kDeduped);
        QTRY_VERIFY(w.popupHasFocus());

        QQuickItem *translation = w.item("capturePopupTranslation");
        QMetaObject::invokeMethod(translation, "selectAll");
        // Emptied first, so the comparison can pass only if Ctrl+C copied the selection.
        QGuiApplication::clipboard()->clear();
        w.key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("quả táo"));

        // With an error there is one control, and Tab stays on it.
        capturePopup().publish(kError);
        // After an error result, the close button is the focused control.
        QTRY_COMPARE(w.app->activeFocusItem()->objectName(), QStringLiteral("capturePopupClose"));
        w.key(Qt::Key_Tab);
        QCOMPARE(w.app->activeFocusItem()->objectName(), QStringLiteral("capturePopupClose"));
        w.key(Qt::Key_Return); // nothing to save
        // Still one request, from the earlier Return.
        QCOMPARE(w.server.requests().size(), 1);
        // Closed, the shortcuts are back.
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(!w.shows("capturePopup"));
        w.key(Qt::Key_2, Qt::ControlModifier);
        // Ctrl+2 now reaches the page and counts one tab choice.
        QCOMPARE(w.pageCount("tabChoices"), 1);
    }
};

// A full GUI application, since these tests show windows and use the clipboard.
QTEST_MAIN(TestCapturePopup)
#include "tst_capture_popup.moc"
