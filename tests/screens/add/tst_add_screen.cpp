/*
 * Tests AddScreenState, the state behind the add-word screen, against a FakeServer reached through
 * the Api singleton. It covers turning a typed word into a translate request followed by a save,
 * reading a picked picture through OCR, and what the state shows when either step goes wrong. Each
 * test builds a Fixture, which installs a fake image picker, points Api at the fixture's client
 * with a 400 ms request timeout, registers default answers for translate, save and OCR, and only
 * then makes the state. A test may replace an answer with server.on, starts one action, waits in
 * settle() and then checks the requests the server recorded and the state's text and message.
 */
#include "add_screen_state.h"
#include "api_fixture.h"
#include "image_picker_fake.h"
#include "json.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace orvi;
using namespace orvi::test;

// Registers FakeServer::Reply with Qt's meta-type system so it can be a QTest data column and be
// read back with QFETCH.
Q_DECLARE_METATYPE(orvi::test::FakeServer::Reply)

namespace {

// Shown for a time-out at any step, translate, save or OCR; the rows that expect it reply with
// neverAnswer, so the 400 ms request timeout is what ends the request.
const QString kTimeoutText = QStringLiteral("Máy chủ phản hồi chậm — kiểm tra mạng rồi thử lại.");

// Builds a reply in one expression for server.on; a non-zero delayMs holds the answer back so a
// test can act while the state is still busy.
FakeServer::Reply json(int status, const QByteArray &body, int delayMs = 0) {
    FakeServer::Reply r;
    r.status = status;
    r.body = body;
    r.delayMs = delayMs;
    return r;
}

struct Fixture : ApiFixture {
    // Tests set picker.script->answer to a path or to nullopt, a cancelled pick, and read
    // picker.script->asked to count how often the picker was opened.
    FakeImagePicker::Installed picker;
    // Held by pointer so a test can destroy the state while a request is still on its way, and so
    // the destructor can choose the teardown order.
    std::unique_ptr<AddScreenState> state;

    Fixture() {
        // Short enough that a neverAnswer reply becomes a time-out well inside settle()'s 5000 ms.
        api.setRequestTimeout(std::chrono::milliseconds(400));
        Api::setInstance(&api);
        // Default answers, used unless a test replaces them: a translation with IPA, a save that
        // is not a duplicate, and an OCR reading with its translation.
        server.on("POST", "/v1/translate",
                  json(200, "{\"translation\":\"kiên cường\",\"ipa\":\"/rɪˈzɪljənt/\"}"));
        server.on("POST", "/v1/vocab", json(200, "{\"id\":\"v1\",\"deduped\":false}"));
        server.on("POST", "/v1/ocr",
                  json(200, "{\"text\":\"Hello world\",\"translation\":\"Xin chào thế giới\"}"));
        // Made last, once Api points at the fixture's client and every route has an answer.
        state = std::make_unique<AddScreenState>();
    }
    ~Fixture() {
        // The state goes first, while Api still points at the fixture's client.
        state.reset();
        Api::setInstance(nullptr);
    }
    // Keeps the recorded requests for one path in arrival order; the method is not compared.
    QList<FakeServer::Request> requestsTo(const QByteArray &path) const {
        QList<FakeServer::Request> out;
        for (const auto &r : server.requests())
            if (r.target == path) out << r;
        return out;
    }
    static Json body(const FakeServer::Request &r) { return Json::parse(r.body.toStdString()); }
    // Runs one action to its end: busy comes and goes.
    void settle() { QTRY_VERIFY_WITH_TIMEOUT(!state->busy(), 5000); }
};

} // namespace

class TestAddScreen : public QObject {
    Q_OBJECT
private slots:
    // The word is trimmed before it is sent: "  resilient \n" goes out as "resilient" with mode
    // "word", and the translation and IPA from the answer go into the save record with sourceType
    // "manual". After the save the field is cleared and the message quotes the word and its
    // meaning.
    void savesTheTrimmedWordWithItsTranslation() {
        Fixture f;
        f.state->setText("  resilient \n");
        // Created after setText, so only the changes made by translateAndSave are counted.
        QSignalSpy changes(f.state.get(), &AddScreenState::changed);
        f.state->translateAndSave();
        // Checked straight after the call: busy is already on before any answer can arrive.
        QVERIFY(f.state->busy());
        f.settle();
        const auto translate = f.requestsTo("/v1/translate");
        const auto save = f.requestsTo("/v1/vocab");
        QCOMPARE(translate.size(), 1);
        QCOMPARE(save.size(), 1);
        QVERIFY(Fixture::body(translate[0]) == (Json{{"text", "resilient"}, {"mode", "word"}}));
        // Keys in the record's order.
        QCOMPARE(QByteArray::fromStdString(Fixture::body(save[0]).dump()),
                 QByteArray("{\"term\":\"resilient\",\"meaningVi\":\"kiên cường\",\"ipa\":\"/rɪˈzɪljənt/\","
                            "\"sourceType\":\"manual\"}"));
        QCOMPARE(f.state->message(), "✓ Đã lưu \"resilient\" = kiên cường. Sẽ nhắc ôn lại!");
        QCOMPARE(f.state->text(), QString());
        // Busy on, then the result in one change.
        QCOMPARE(changes.size(), 2);
    }

    // Each row pairs a translate answer and a save answer with the exact save record and message
    // expected. Only a boolean true in deduped means the word was already there; the text "true"
    // and null do not. A translation or IPA that is missing or not a string is saved as null, and
    // a null meaning switches the message to the no-meaning form.
    void saveAnswers_data() {
        QTest::addColumn<QByteArray>("translated");
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("message");
        // The record for "apple" with ipa null, shared by the rows whose translate answers carry
        // no IPA.
        const QString kien =
            "{\"term\":\"apple\",\"meaningVi\":\"quả táo\",\"ipa\":null,\"sourceType\":\"manual\"}";
        QTest::newRow("already saved")
            << QByteArray("{\"translation\":\"quả táo\"}") << QByteArray("{\"deduped\":true}") << kien
            << "\"apple\" đã có trong sổ từ.";
        QTest::newRow("deduped not a boolean")
            << QByteArray("{\"translation\":\"quả táo\"}") << QByteArray("{\"deduped\":\"true\"}") << kien
            << "✓ Đã lưu \"apple\" = quả táo. Sẽ nhắc ôn lại!";
        QTest::newRow("no translation")
            << QByteArray("{}") << QByteArray("{}")
            << "{\"term\":\"apple\",\"meaningVi\":null,\"ipa\":null,\"sourceType\":\"manual\"}"
            << "✓ Đã lưu \"apple\" — chưa tìm được nghĩa. Sẽ nhắc ôn lại!";
        QTest::newRow("fields not texts")
            << QByteArray("{\"translation\":5,\"ipa\":[\"x\"]}") << QByteArray("{\"deduped\":null}")
            << "{\"term\":\"apple\",\"meaningVi\":null,\"ipa\":null,\"sourceType\":\"manual\"}"
            << "✓ Đã lưu \"apple\" — chưa tìm được nghĩa. Sẽ nhắc ôn lại!";
    }
    // Replaces both default answers with the row's and compares the dumped save body as text, so
    // key order and null fields must match exactly.
    void saveAnswers() {
        QFETCH(QByteArray, translated);
        QFETCH(QByteArray, saved);
        QFETCH(QString, record);
        QFETCH(QString, message);
        Fixture f;
        f.server.on("POST", "/v1/translate", json(200, translated));
        f.server.on("POST", "/v1/vocab", json(200, saved));
        f.state->setText("apple");
        f.state->translateAndSave();
        f.settle();
        // value(0) yields a default request when no save went out, so a missing save fails the
        // comparison instead of indexing past the end.
        QCOMPARE(QString::fromStdString(Fixture::body(f.requestsTo("/v1/vocab").value(0)).dump()), record);
        QCOMPARE(f.state->message(), message);
        QCOMPARE(f.state->text(), QString());
    }

    void blankFieldDoesNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces") << "     ";
        QTest::newRow("tabs and a line") << "\t \n";
    }
    // A blank field starts nothing: no request, no changed signal, busy stays off, and the text is
    // left exactly as typed rather than trimmed.
    void blankFieldDoesNothing() {
        QFETCH(QString, text);
        Fixture f;
        f.state->setText(text);
        QSignalSpy changes(f.state.get(), &AddScreenState::changed);
        f.state->translateAndSave();
        // Gives a request that was started by mistake time to reach the server before the empty
        // list is checked.
        QTest::qWait(50);
        QVERIFY(f.server.requests().isEmpty());
        QCOMPARE(changes.size(), 0);
        QCOMPARE(f.state->text(), text);
        QVERIFY(!f.state->busy());
    }

    // One failing route per row; the other route keeps the fixture's good answer. A 500 from
    // translate and a save answered with a JSON array instead of an object both give kSaveFailed,
    // a 503 gives the maintenance message, and a time-out at either step gives kTimeoutText.
    void failedSaveKeepsTheWordAndShowsTheReason_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<FakeServer::Reply>("reply");
        QTest::addColumn<QString>("message");
        FakeServer::Reply never;
        never.neverAnswer = true;
        QTest::newRow("translate fails")
            << QByteArray("/v1/translate") << json(500, "{\"error\":\"internal\"}")
            << AddScreenState::kSaveFailed;
        QTest::newRow("translate times out") << QByteArray("/v1/translate") << never << kTimeoutText;
        QTest::newRow("save times out") << QByteArray("/v1/vocab") << never << kTimeoutText;
        QTest::newRow("save refused by a full service")
            << QByteArray("/v1/vocab") << json(503, "{\"error\":\"maintenance\"}")
            << "Máy chủ đang bảo trì tính năng này. Thử lại sau.";
        QTest::newRow("save answers no object")
            << QByteArray("/v1/vocab") << json(200, "[]") << AddScreenState::kSaveFailed;
    }
    // After a failure the field keeps the untrimmed text, leading space included, and a second
    // translateAndSave on the same state goes out again.
    void failedSaveKeepsTheWordAndShowsTheReason() {
        QFETCH(QByteArray, path);
        QFETCH(FakeServer::Reply, reply);
        QFETCH(QString, message);
        Fixture f;
        f.server.on("POST", path, reply);
        f.state->setText(" resilient");
        f.state->translateAndSave();
        f.settle();
        QCOMPARE(f.state->message(), message);
        QCOMPARE(f.state->text(), " resilient");
        // And the next try goes out again.
        f.server.on("POST", path, json(200, "{\"translation\":\"kiên cường\"}"));
        f.state->translateAndSave();
        f.settle();
        QCOMPARE(f.state->text(), QString());
    }

    // Calls made while busy are dropped, not queued: the translate answer is held 150 ms, two
    // calls arrive at once and one at 50 ms, and the ocr() call never opens the picker. One
    // translate and one save reach the server.
    void secondEnterWhileBusyDoesNothing() {
        Fixture f;
        f.server.on("POST", "/v1/translate", json(200, "{\"translation\":\"kiên cường\"}", 150));
        f.state->setText("resilient");
        f.state->translateAndSave();
        f.state->translateAndSave();
        // 50 ms is inside the 150 ms delay, so the third call still finds the state busy.
        QTest::qWait(50);
        f.state->translateAndSave();
        f.state->ocr(); // the other button waits too
        f.settle();
        QCOMPARE(f.requestsTo("/v1/translate").size(), 1);
        QCOMPARE(f.requestsTo("/v1/vocab").size(), 1);
        QCOMPARE(f.picker.script->asked, 0);
    }

    // Starting an action does not clear the old message; it stays until the new result replaces
    // it.
    void previousMessageStaysWhileBusy() {
        Fixture f;
        f.state->setText("apple");
        f.state->translateAndSave();
        f.settle();
        const QString first = f.state->message();
        f.server.on("POST", "/v1/translate", json(200, "{\"translation\":\"lê\"}", 150));
        f.state->setText("pear");
        f.state->translateAndSave();
        QVERIFY(f.state->busy());
        QCOMPARE(f.state->message(), first);
        f.settle();
        QCOMPARE(f.state->message(), "✓ Đã lưu \"pear\" = lê. Sẽ nhắc ôn lại!");
    }

    // Destroying the state between the translate request and its answer stops the chain: the
    // answer comes 100 ms in, and by 300 ms no save request has been made.
    void resultAfterTheScreenWentIsDropped() {
        Fixture f;
        f.server.on("POST", "/v1/translate", json(200, "{\"translation\":\"kiên cường\"}", 100));
        f.state->setText("resilient");
        f.state->translateAndSave();
        f.state.reset();
        QTest::qWait(300);
        // The chain stopped after the translation: nothing was saved by a screen that is gone.
        QCOMPARE(f.requestsTo("/v1/vocab").size(), 0);
    }

    // Cancelling the picker changes nothing: no changed signal, no request, message and text as
    // before, busy off. A first save runs so there is a real message to compare against.
    void cancelledPickerLeavesEverythingAsItWas() {
        Fixture f;
        f.state->setText("half-typed");
        f.state->translateAndSave();
        f.settle();
        // The successful save cleared the field, so the half-typed word is put back before the
        // pick.
        f.state->setText("half-typed");
        const QString message = f.state->message();
        // Forgets the first save's requests so the empty-list check below sees only what the pick
        // caused.
        f.server.clearRequests();
        QSignalSpy changes(f.state.get(), &AddScreenState::changed);
        f.picker.script->answer = std::nullopt;
        f.state->ocr();
        QTest::qWait(50);
        QCOMPARE(f.picker.script->asked, 1);
        QCOMPARE(changes.size(), 0);
        QVERIFY(f.server.requests().isEmpty());
        QCOMPARE(f.state->message(), message);
        QCOMPARE(f.state->text(), "half-typed");
        QVERIFY(!f.state->busy());
    }

    // The message is 'OCR: "<text>" → <translation>'; a missing text or translation is shown as
    // empty, not as an error.
    void ocrSendsThePictureAndShowsWhatItReads_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("with translation")
            << QByteArray("{\"text\":\"Hello world\",\"translation\":\"Xin chào\"}")
            << "OCR: \"Hello world\" → Xin chào";
        QTest::newRow("no translation") << QByteArray("{\"text\":\"Hello\"}") << "OCR: \"Hello\" → ";
        QTest::newRow("nothing read") << QByteArray("{}") << "OCR: \"\" → ";
    }
    // The picked file's bytes are sent as a base64 data URL with translateTo "vi". The reading is
    // only shown: the typed text stays and no save request is made.
    void ocrSendsThePictureAndShowsWhatItReads() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        Fixture f;
        f.server.on("POST", "/v1/ocr", json(200, answer));
        QTemporaryDir dir;
        // The explicit length keeps the embedded NUL byte in the data instead of ending the array
        // there.
        const QByteArray bytes("\x89PNG\r\n\x1a\n picture bytes \x00\xff", 24);
        QFile file(dir.filePath("shot.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        f.picker.script->answer = file.fileName();
        f.state->setText("typed");
        f.state->ocr();
        // Polled rather than checked at once: busy may start only after the picker has answered.
        QTRY_VERIFY(f.state->busy());
        f.settle();
        const auto sent = f.requestsTo("/v1/ocr");
        QCOMPARE(sent.size(), 1);
        // A PNG goes with the JPEG prefix too.
        QVERIFY(Fixture::body(sent[0]) ==
                (Json{{"imageBase64", "data:image/jpeg;base64," + bytes.toBase64().toStdString()},
                      {"translateTo", "vi"}}));
        QCOMPARE(f.state->message(), message);
        // Only shown: the field keeps what was typed and nothing is saved.
        QCOMPARE(f.state->text(), "typed");
        QVERIFY(f.requestsTo("/v1/vocab").isEmpty());
    }

    // Rows for a 500, a 413 with its own message, a time-out, and a file that cannot be read;
    // readable false hands the picker a path in the temporary folder where no file was written.
    void ocrFailures_data() {
        QTest::addColumn<FakeServer::Reply>("reply");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("message");
        FakeServer::Reply never;
        never.neverAnswer = true;
        QTest::newRow("service fails")
            << json(500, "{\"error\":\"internal\"}") << true << AddScreenState::kOcrFailed;
        QTest::newRow("picture too large for the service")
            << json(413, "{\"error\":\"too_large\"}") << true
            << "Dữ liệu gửi lên quá lớn — chọn vùng nhỏ hơn hoặc thu âm ngắn lại.";
        QTest::newRow("time-out") << never << true << kTimeoutText;
        QTest::newRow("file unreadable") << json(200, "{}") << false << AddScreenState::kOcrFailed;
    }
    // The message wait allows 5000 ms for the time-out row; afterwards busy must be off, and for
    // the unreadable file no request may have been sent.
    void ocrFailures() {
        QFETCH(FakeServer::Reply, reply);
        QFETCH(bool, readable);
        QFETCH(QString, message);
        Fixture f;
        f.server.on("POST", "/v1/ocr", reply);
        QTemporaryDir dir;
        QFile file(dir.filePath("shot.jpg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xff\xd8\xff jpeg");
        file.close();
        f.picker.script->answer = readable ? file.fileName() : dir.filePath("gone.jpg");
        f.state->ocr();
        QTRY_COMPARE_WITH_TIMEOUT(f.state->message(), message, 5000);
        QVERIFY(!f.state->busy());
        if (!readable) QVERIFY(f.server.requests().isEmpty());
    }

    // A file one byte over kMaxImageBytes is refused with kImageTooLarge before anything is sent;
    // resize gives the file that size with no write call.
    void hugePictureIsNotRead() {
        Fixture f;
        QTemporaryDir dir;
        QFile file(dir.filePath("huge.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(AddScreenState::kMaxImageBytes + 1));
        file.close();
        f.picker.script->answer = file.fileName();
        f.state->ocr();
        QTRY_COMPARE(f.state->message(), AddScreenState::kImageTooLarge);
        QVERIFY(!f.state->busy());
        QVERIFY(f.server.requests().isEmpty());
    }
};

// A Qt event loop without a GUI is enough: the state runs on network replies and timers, which
// QTRY and qWait let run.
QTEST_GUILESS_MAIN(TestAddScreen)
#include "tst_add_screen.moc"
