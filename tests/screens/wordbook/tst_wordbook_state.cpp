#include "api_fixture.h"
#include "text_to_speech_fake.h"
#include "wordbook_screen_state.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvi;
using namespace orvi::test;

namespace {

// Five words as the service sends them: ids as text and one as a number, one without ipa, one
// without a meaning.
const QByteArray kWords = R"({"items":[
  {"id":"1","term":"Apple","ipa":"/ˈæp.əl/","meaningVi":"quả táo"},
  {"id":"2","term":"pineapple","ipa":null,"meaningVi":"quả dứa"},
  {"id":"3","term":"book","ipa":"/bʊk/","meaningVi":"quyển sách; đặt chỗ"},
  {"id":4,"term":"look up","meaningVi":"tra cứu"},
  {"id":"5","term":"Serendipity"}
]})";

struct Book : ApiFixture {
    FakeTextToSpeech::Installed speech;
    std::unique_ptr<WordbookScreenState> state;

    explicit Book(const QByteArray &words = kWords, int status = 200) {
        server.onJson("GET", "/vocab", status, words);
        Api::setInstance(&api);
        state = std::make_unique<WordbookScreenState>();
    }
    ~Book() {
        state.reset();
        Api::setInstance(nullptr);
    }
    bool loaded() {
        return QTest::qWaitFor([&] { return !state->loading() && !state->refreshing(); }, 10000);
    }
    QStringList ids() const {
        QStringList out;
        for (const WordPtr &w : state->words()->words())
            out << w->id;
        return out;
    }
    int rowOf(const QString &id) const { return int(ids().indexOf(id)); }
    int requests(const QByteArray &method, const QByteArray &prefix) const {
        int n = 0;
        for (const auto &r : server.requests())
            n += r.method == method && r.target.startsWith(prefix);
        return n;
    }
};

} // namespace

class TestWordbookState : public QObject {
    Q_OBJECT
private slots:
    void filter_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("empty shows all") << "" << QStringList{"1", "2", "3", "4", "5"};
        QTest::newRow("lower case") << "apple" << QStringList{"1", "2"};
        QTest::newRow("upper case") << "APPLE" << QStringList{"1", "2"};
        QTest::newRow("inside a word") << "ppl" << QStringList{"1", "2"};
        QTest::newRow("inside the meaning") << "táo" << QStringList{"1"};
        QTest::newRow("meaning, Vietnamese capitals") << "QUẢ" << QStringList{"1", "2"};
        QTest::newRow("across a space") << "k u" << QStringList{"4"};
        QTest::newRow("leading space counts") << " up" << QStringList{"4"};
        QTest::newRow("trailing space counts") << "book " << QStringList{};
        QTest::newRow("spaces are not trimmed away") << "  " << QStringList{};
        QTest::newRow("word without meaning") << "seren" << QStringList{"5"};
        QTest::newRow("nothing matches") << "xyz" << QStringList{};
    }
    void filter() {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        Book b;
        QVERIFY(b.loaded());
        b.state->setQuery(query);
        QCOMPARE(b.ids(), ids);
        // The header counts every word, whatever the search shows.
        QCOMPARE(b.state->subtitle(), QStringLiteral("5 từ đã lưu"));
    }

    void rowsShowTermIpaAndMeaning() {
        Book b;
        QVERIFY(b.loaded());
        const VocabListModel *m = b.state->words();
        const auto at = [m](int row, int role) { return m->data(m->index(row), role).toString(); };
        QCOMPARE(at(0, VocabListModel::HeadlineRole), QStringLiteral("Apple  /ˈæp.əl/"));
        QCOMPARE(at(1, VocabListModel::HeadlineRole), QStringLiteral("pineapple")); // null ipa
        QCOMPARE(at(3, VocabListModel::IdRole), QStringLiteral("4"));               // a number, as text
        QCOMPARE(at(4, VocabListModel::MeaningRole), QString());                    // missing meaning
        QCOMPARE(m->data(m->index(2), VocabListModel::RecordRole).toMap().value("term").toString(),
                 QStringLiteral("book"));
    }

    void loadFailureShowsFixedMessage_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"boom","message":"db down"})");
        QTest::newRow("no items list") << 200 << QByteArray(R"({"words":[]})");
        QTest::newRow("a word that is not an object") << 200 << QByteArray(R"({"items":[1]})");
    }
    void loadFailureShowsFixedMessage() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Book b(body, status);
        QVERIFY(b.loaded());
        QCOMPARE(b.state->error(), WordbookScreenState::kLoadFailed);
        QVERIFY(!b.state->loading());
        QCOMPARE(b.state->subtitle(), QStringLiteral("0 từ đã lưu"));
    }

    void failedReloadThenRetryKeepsOldWords() {
        Book b;
        QVERIFY(b.loaded());
        b.server.onJson("GET", "/vocab", 500, "{}");
        b.state->load();
        QTRY_COMPARE(b.state->error(), WordbookScreenState::kLoadFailed);
        QVERIFY(!b.state->loading());

        // The retry clears the error at once and shows what was loaded before, never placeholders.
        FakeServer::Reply slow;
        slow.body = R"({"items":[{"id":"9","term":"new"}]})";
        slow.delayMs = 400;
        b.server.on("GET", "/vocab", slow);
        b.state->load();
        QCOMPARE(b.state->error(), QString());
        QVERIFY(!b.state->loading());
        QCOMPARE(b.ids(), (QStringList{"1", "2", "3", "4", "5"}));
        QTRY_COMPARE(b.ids(), QStringList{"9"});
    }

    void retryAfterFailedFirstLoadShowsEmptyList() {
        Book b("{}", 503);
        QVERIFY(b.loaded());
        QCOMPARE(b.state->error(), WordbookScreenState::kLoadFailed);
        FakeServer::Reply slow;
        slow.body = kWords;
        slow.delayMs = 400;
        b.server.on("GET", "/vocab", slow);
        b.state->load();
        QCOMPARE(b.state->error(), QString());
        QVERIFY(!b.state->loading());
        QCOMPARE(b.state->words()->rowCount(), 0);
        QTRY_COMPARE(b.state->words()->rowCount(), 5);
    }

    void lateAnswerOfAnEarlierLoadIsDropped() {
        Book b;
        QVERIFY(b.loaded());
        FakeServer::Reply slow;
        slow.body = R"({"items":[{"id":"old","term":"old"}]})";
        slow.delayMs = 600;
        b.server.on("GET", "/vocab", slow);
        b.state->load();
        QTRY_COMPARE(b.requests("GET", "/v1/vocab"), 2);
        b.server.onJson("GET", "/vocab", 200, R"({"items":[{"id":"new","term":"new"}]})");
        b.state->refresh();
        QTRY_COMPARE(b.ids(), QStringList{"new"});
        QTest::qWait(800);
        QCOMPARE(b.ids(), QStringList{"new"});
        QVERIFY(!b.state->refreshing());
    }

    void reloadChangesOnlyWhatChanged() {
        Book b;
        QVERIFY(b.loaded());
        QSignalSpy reset(b.state->words(), &QAbstractItemModel::modelReset);
        QSignalSpy removed(b.state->words(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(b.state->words(), &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(b.state->words(), &QAbstractItemModel::dataChanged);
        // A word saved elsewhere comes first, one meaning changed, one word went.
        b.server.onJson("GET", "/vocab", 200, R"({"items":[
          {"id":"0","term":"new"},
          {"id":"1","term":"Apple","ipa":"/ˈæp.əl/","meaningVi":"quả táo"},
          {"id":"2","term":"pineapple","ipa":null,"meaningVi":"trái thơm"},
          {"id":"3","term":"book","ipa":"/bʊk/","meaningVi":"quyển sách; đặt chỗ"},
          {"id":"5","term":"Serendipity"}]})");
        b.state->refresh();
        QTRY_COMPARE(b.ids(), (QStringList{"0", "1", "2", "3", "5"}));
        QCOMPARE(reset.count(), 0);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed[0][1].toInt(), 3);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted[0][1].toInt(), 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 2);
    }

    void deleteRemovesAtOnceAndConfirms() {
        Book b;
        QVERIFY(b.loaded());
        FakeServer::Reply ok;
        ok.status = 204;
        ok.delayMs = 300;
        b.server.on("DELETE", "/vocab/4", ok);
        QSignalSpy notices(b.state.get(), &WordbookScreenState::notice);
        QSignalSpy removed(b.state->words(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(b.state->words(), &QAbstractItemModel::modelReset);

        b.state->deleteAt(b.rowOf("4"));
        // Gone before the server answers: one row leaves, the others stay as they are.
        QCOMPARE(b.ids(), (QStringList{"1", "2", "3", "5"}));
        QCOMPARE(b.state->subtitle(), QStringLiteral("4 từ đã lưu"));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(reset.count(), 0);
        QVERIFY(notices.isEmpty());

        QTRY_COMPARE(notices.count(), 1);
        QCOMPARE(notices[0][0].toString(), QStringLiteral("Đã xoá \"look up\""));
        QCOMPARE(b.requests("DELETE", "/v1/vocab/4"), 1);
        QTest::qWait(100);
        QCOMPARE(b.requests("GET", "/v1/vocab"), 1); // no reload after a confirmed delete
    }

    void failedDeleteNotifiesThenReloads() {
        Book b;
        QVERIFY(b.loaded());
        QCOMPARE(b.state->failedDeleteDelay(), std::chrono::milliseconds(4000));
        b.state->setFailedDeleteDelay(std::chrono::milliseconds(300));
        b.server.onJson("DELETE", "/vocab/3", 500, R"({"error":"boom"})");
        QSignalSpy notices(b.state.get(), &WordbookScreenState::notice);

        b.state->deleteAt(b.rowOf("3"));
        QCOMPARE(b.ids(), (QStringList{"1", "2", "4", "5"}));
        QTRY_COMPARE(notices.count(), 1);
        QCOMPARE(notices[0][0].toString(), QStringLiteral("Xoá thất bại — tải lại."));
        QCOMPARE(notices[0][1].toInt(), 300);
        // The reload waits for the notice to stand its time, then brings the word back.
        QCOMPARE(b.requests("GET", "/v1/vocab"), 1);
        QTRY_COMPARE(b.ids(), (QStringList{"1", "2", "3", "4", "5"}));
        QCOMPARE(b.requests("GET", "/v1/vocab"), 2);
    }

    void wideSelection() {
        Book b;
        QVERIFY(b.loaded());
        b.state->setWide(true);
        const auto shown = [&] { return b.state->shownWord().value("id").toString(); };

        // Nothing selected: the first word shows, none is highlighted.
        QCOMPARE(b.state->selectedId(), QString());
        QCOMPARE(shown(), QStringLiteral("1"));

        b.state->openAt(b.rowOf("3"));
        QCOMPARE(b.state->selectedId(), QStringLiteral("3"));
        QCOMPARE(shown(), QStringLiteral("3"));

        // A search that hides the selected word shows the first word it leaves.
        b.state->setQuery("apple");
        QCOMPARE(shown(), QStringLiteral("1"));
        b.state->setQuery("");
        QCOMPARE(shown(), QStringLiteral("3"));

        // Deleting the selected word moves the detail to the first remaining one.
        b.server.onJson("DELETE", "/vocab/3", 204, "");
        b.state->openAt(b.rowOf("3"));
        b.state->setQuery("oo"); // book, look up
        b.state->deleteAt(b.rowOf("3"));
        QCOMPARE(b.state->selectedId(), QString());
        QCOMPARE(shown(), QStringLiteral("4"));

        b.state->setQuery("xyz");
        QVERIFY(!b.state->hasShownWord());
        QVERIFY(b.state->shownWord().isEmpty());
    }

    void narrowOpensAPage() {
        Book b;
        QVERIFY(b.loaded());
        QSignalSpy pages(b.state.get(), &WordbookScreenState::pageRequested);
        b.state->openAt(b.rowOf("3"));
        QCOMPARE(pages.count(), 1);
        QCOMPARE(pages[0][0].toString(), QStringLiteral("book"));
        QCOMPARE(pages[0][1].toMap().value("meaningVi").toString(), QStringLiteral("quyển sách; đặt chỗ"));
        QCOMPARE(b.state->selectedId(), QString()); // no selection on a narrow window
    }

    void speaksWithTheScreensOwnEngine() {
        Book b;
        QVERIFY(b.loaded());
        const auto log = b.speech.log;
        QCOMPARE(log->engines, 1);
        b.state->speak("look up");
        QTRY_COMPARE(log->calls, (QStringList{"language en-US", "say look up"}));
        // The screen going stops its engine and releases it.
        b.state.reset();
        QCOMPARE(log->calls.last(), QStringLiteral("stop"));
        QCOMPARE(log->alive, 0);
    }
};

QTEST_MAIN(TestWordbookState)
#include "tst_wordbook_state.moc"
