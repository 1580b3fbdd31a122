#include "api_fixture.h"
#include "task_helpers.h"
#include "text_to_speech_fake.h"
#include "wordbook_screen_state.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>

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

// A page of made-up words "w{id}" as the service sends it.
QByteArray page(const QList<int> &ids, int total = -1, int next = -1) {
    Json items = Json::array();
    for (int id : ids)
        items.push_back(
            {{"id", std::to_string(id)}, {"term", "w" + std::to_string(id)}, {"meaningVi", "nghĩa"}});
    Json answer = {{"items", items}};
    if (total >= 0) answer["total"] = total;
    if (next >= 0) answer["next"] = std::to_string(next);
    return QByteArray::fromStdString(answer.dump());
}
QByteArray after(int id) {
    return "/vocab?limit=500&before=" + QByteArray::number(id);
}
FakeServer::Reply slow(const QByteArray &body, int delayMs = 400) {
    FakeServer::Reply r;
    r.body = body;
    r.delayMs = delayMs;
    return r;
}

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
    static QStringList range(int from, int to) {
        QStringList out;
        for (int i = from; i <= to; ++i)
            out << QString::number(i);
        return out;
    }
    bool settled() {
        return QTest::qWaitFor(
            [&] { return !state->loading() && !state->refreshing() && !state->loadingMore(); }, 10000);
    }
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
        // No list has loaded: no count, not "0 từ đã lưu".
        QCOMPARE(b.state->subtitle(), QString());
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

    void deleteRemovesAtOnceAndReachesTheServiceWhenTheNoticeEnds() {
        Book b;
        QVERIFY(b.loaded());
        QCOMPARE(b.state->undoWindow(), std::chrono::milliseconds(4000));
        b.state->setUndoWindow(std::chrono::milliseconds(50));
        b.server.onJson("DELETE", "/vocab/4", 204, "");
        QSignalSpy removed(b.state->words(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(b.state->words(), &QAbstractItemModel::modelReset);

        b.state->deleteAt(b.rowOf("4"));
        // Gone at once: one row leaves, the others stay as they are; the service hears later.
        QCOMPARE(b.ids(), (QStringList{"1", "2", "3", "5"}));
        QCOMPARE(b.state->subtitle(), QStringLiteral("4 từ đã lưu"));
        QCOMPARE(b.state->undoText(), QStringLiteral("Đã xoá \"look up\""));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(b.requests("DELETE", "/v1/vocab/"), 0);

        QTRY_COMPARE(b.requests("DELETE", "/v1/vocab/4"), 1);
        QCOMPARE(b.state->undoText(), QString());
        // A reload does not bring it back, and a confirmed delete reloads nothing.
        b.server.onJson("GET", "/vocab", 200, page({1, 2, 3, 5}, 4));
        b.state->refresh();
        QVERIFY(b.loaded());
        QCOMPARE(b.ids(), (QStringList{"1", "2", "3", "5"}));
        QCOMPARE(b.requests("GET", "/v1/vocab"), 2);
    }

    void undoPutsTheRowBackWhereItWas_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("selected");
        QTest::newRow("first") << "1" << false;
        QTest::newRow("middle") << "3" << false;
        QTest::newRow("last") << "5" << false;
        QTest::newRow("selected, on a wide window") << "3" << true;
    }
    void undoPutsTheRowBackWhereItWas() {
        QFETCH(QString, id);
        QFETCH(bool, selected);
        Book b;
        QVERIFY(b.loaded());
        b.state->setWide(true);
        if (selected) b.state->openAt(b.rowOf(id));
        b.state->setUndoWindow(std::chrono::milliseconds(0));
        b.state->deleteAt(b.rowOf(id));
        QVERIFY(!b.ids().contains(id));
        QCOMPARE(b.state->selectedId(), QString());
        b.state->undoDelete();
        QCOMPARE(b.ids(), b.range(1, 5));
        QCOMPARE(b.state->selectedId(), selected ? id : QString());
        QCOMPARE(b.state->subtitle(), QStringLiteral("5 từ đã lưu"));
        QCOMPARE(b.state->undoText(), QString());
        // Its notice ran out long ago: a reload answered since shows no delete was ever sent.
        b.state->refresh();
        QVERIFY(b.loaded());
        QCOMPARE(b.requests("DELETE", "/v1/vocab/"), 0);
        QCOMPARE(b.ids(), b.range(1, 5));
    }

    void aSecondDeleteSendsTheFirstAtOnce() {
        Book b;
        QVERIFY(b.loaded());
        b.server.onJson("DELETE", "/vocab/2", 204, "");
        b.state->deleteAt(b.rowOf("2"));
        b.state->deleteAt(b.rowOf("4"));
        // The first notice is gone, and with it the chance to undo the first delete.
        QTRY_COMPARE(b.requests("DELETE", "/v1/vocab/2"), 1);
        QCOMPARE(b.state->undoText(), QStringLiteral("Đã xoá \"look up\""));
        b.state->undoDelete();
        QCOMPARE(b.ids(), (QStringList{"1", "3", "4", "5"}));
        QCOMPARE(b.state->subtitle(), QStringLiteral("4 từ đã lưu"));
        QCOMPARE(b.requests("DELETE", "/v1/vocab/4"), 0);
    }

    void aWaitingDeleteIsSentWhenTheScreenGoesOrTheApplicationQuits_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("the shell drops its screens") << "drop";
        QTest::newRow("the application quits") << "quit";
    }
    void aWaitingDeleteIsSentWhenTheScreenGoesOrTheApplicationQuits() {
        QFETCH(QString, how);
        Book b;
        QVERIFY(b.loaded());
        b.server.onJson("DELETE", "/vocab/3", 204, "");
        b.state->deleteAt(b.rowOf("3"));
        QCOMPARE(b.requests("DELETE", "/v1/vocab/"), 0);
        if (how == "drop") {
            b.state.reset();
            QTRY_COMPARE(b.requests("DELETE", "/v1/vocab/3"), 1);
        } else {
            // Quitting waits for the answer: it is in before the signal returns.
            QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
            QCOMPARE(b.requests("DELETE", "/v1/vocab/3"), 1);
            b.state.reset();
            QCoreApplication::processEvents();
            QCOMPARE(b.requests("DELETE", "/v1/vocab/3"), 1); // once
        }
    }

    // A word saved on another screen shows here without a pull-to-refresh, the list kept on
    // screen and changed by one row; saving a word whose delete can still be undone keeps it.
    void aWordSavedAnywhereReloadsInPlace() {
        Book b(page({1, 2, 3}, 3));
        QVERIFY(b.loaded());
        b.server.onJson("POST", "/vocab", 201, R"({"item":{"id":"9","term":"w9"},"deduped":false})");
        b.server.on("GET", "/vocab", slow(page({9, 1, 2, 3}, 4)));
        QSignalSpy inserted(b.state->words(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(b.state->words(), &QAbstractItemModel::modelReset);
        QVERIFY(finish(b.api.saveVocab(Json{{"term", "w9"}}))->done);
        QTRY_COMPARE(b.requests("GET", "/v1/vocab"), 2);
        QVERIFY(!b.state->loading());
        QVERIFY(!b.state->refreshing());
        QCOMPARE(b.ids(), b.range(1, 3));
        QTRY_COMPARE(b.ids(), (QStringList{"9", "1", "2", "3"}));
        QCOMPARE(b.state->subtitle(), QStringLiteral("4 từ đã lưu"));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(reset.count(), 0);

        b.state->deleteAt(b.rowOf("2"));
        b.server.onJson("POST", "/vocab", 200, R"({"item":{"id":"2","term":"w2"},"deduped":true})");
        QVERIFY(finish(b.api.saveVocab(Json{{"term", "w2"}}))->done);
        QCOMPARE(b.state->undoText(), QString());
        QVERIFY(b.settled());
        QCOMPARE(b.ids(), (QStringList{"9", "1", "2", "3"}));
        QCOMPARE(b.requests("DELETE", "/v1/vocab/"), 0);
    }

    void failedDeleteNotifiesThenReloads() {
        Book b;
        QVERIFY(b.loaded());
        QCOMPARE(b.state->failedDeleteDelay(), std::chrono::milliseconds(4000));
        b.state->setFailedDeleteDelay(std::chrono::milliseconds(300));
        b.state->setUndoWindow(std::chrono::milliseconds(0));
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

    // Pages after the first come in the background, appended below the rows; the header counts
    // the service's total from the first answer; a search sees what has come so far and says so.
    void pagesLoadToTheEndAndSearchSeesThem() {
        Book b(page({1, 2, 3}, 8, 3));
        b.server.on("GET", after(3), slow(page({4, 5, 6}, 8, 6)));
        b.server.onJson("GET", after(6), 200, page({7, 8}, 8));
        QSignalSpy reset(b.state->words(), &QAbstractItemModel::modelReset);
        QCOMPARE(b.state->subtitle(), QString()); // nothing loaded yet
        QVERIFY(b.loaded());
        QCOMPARE(b.ids(), b.range(1, 3));
        QCOMPARE(b.state->subtitle(), QStringLiteral("8 từ đã lưu"));
        QVERIFY(b.state->loadingMore());
        QCOMPARE(b.state->searchNote(), QString()); // no search, nothing to say

        b.state->setQuery("w");
        QCOMPARE(b.state->searchNote(), WordbookScreenState::kLoadingMore);
        b.state->setQuery("w7");
        QCOMPARE(b.ids(), QStringList());
        QCOMPARE(b.state->searchNote(), WordbookScreenState::kLoadingMore);
        QVERIFY(b.settled());
        // Once all is in, the oldest word is found and the note is gone.
        QCOMPARE(b.ids(), QStringList{"7"});
        QCOMPARE(b.state->searchNote(), QString());
        b.state->setQuery("");
        QCOMPARE(b.ids(), b.range(1, 8));
        QCOMPARE(b.state->subtitle(), QStringLiteral("8 từ đã lưu"));
        QCOMPARE(b.requests("GET", "/v1/vocab"), 3);
        QCOMPARE(reset.count(), 0);
    }

    void aFailedPageShowsARetryThatGoesOn() {
        Book b(page({1, 2, 3}, 6, 3));
        b.server.onJson("GET", after(3), 500, R"({"error":"boom"})");
        QVERIFY(b.loaded());
        QTRY_VERIFY(b.state->pageFailed());
        QVERIFY(!b.state->loadingMore());
        QCOMPARE(b.state->error(), QString()); // the words shown stay
        QCOMPARE(b.ids(), b.range(1, 3));
        QCOMPARE(b.state->subtitle(), QStringLiteral("6 từ đã lưu"));

        b.server.on("GET", after(3), slow(page({4, 5, 6}, 6), 200));
        QSignalSpy inserted(b.state->words(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(b.state->words(), &QAbstractItemModel::rowsRemoved);
        b.state->retryPage();
        QVERIFY(!b.state->pageFailed());
        QVERIFY(b.state->loadingMore());
        QVERIFY(b.settled());
        QCOMPARE(b.ids(), b.range(1, 6));
        // Appended below the rows shown, which stay as they are.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted[0][1].toInt(), 3);
        QCOMPARE(removed.count(), 0);
        // On from the failed page, not from the first again.
        QCOMPARE(
            std::count_if(b.server.requests().cbegin(), b.server.requests().cend(),
                          [](const FakeServer::Request &r) { return r.target == "/v1/vocab?limit=500"; }),
            1);
    }

    // A reload in the middle of paging starts from the first page again; the older load's page
    // that answers late is dropped, and the new pages bring what changed meanwhile.
    void aReloadInTheMiddleOfPaging() {
        Book b(page({1, 2, 3}, 8, 3));
        b.server.on("GET", after(3), slow(page({4, 5, 6}, 8, 6), 500));
        b.server.onJson("GET", after(6), 200, page({7, 8}, 8));
        QVERIFY(b.loaded());
        QTRY_COMPARE(b.requests("GET", "/v1" + after(3)), 1);
        // Meanwhile: w0 saved, w5 deleted elsewhere.
        b.server.onJson("GET", "/vocab?limit=500", 200, page({0, 1, 2, 3}, 8, 3));
        b.server.onJson("GET", after(3), 200, page({4, 6}, 8, 6));
        b.state->refresh();
        QVERIFY(b.settled());
        QCOMPARE(b.ids(), (QStringList{"0", "1", "2", "3", "4", "6", "7", "8"}));
        QCOMPARE(b.state->subtitle(), QStringLiteral("8 từ đã lưu"));
    }

    // A reload of a long list goes page by page: the words not reloaded yet stay below, and each
    // page changes only the rows that changed.
    void aReloadKeepsTheRowsNotReloadedYet() {
        Book b(page({1, 2, 3}, 8, 3));
        b.server.onJson("GET", after(3), 200, page({4, 5, 6}, 8, 6));
        b.server.onJson("GET", after(6), 200, page({7, 8}, 8));
        QVERIFY(b.settled());
        QCOMPARE(b.ids(), b.range(1, 8));

        b.server.onJson("GET", after(3), 200, page({4, 6}, 7, 6));
        b.server.on("GET", after(6), slow(page({7, 8}, 7)));
        QSignalSpy removed(b.state->words(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(b.state->words(), &QAbstractItemModel::modelReset);
        b.state->refresh();
        QTRY_COMPARE(b.requests("GET", "/v1" + after(6)), 2);
        QCOMPARE(b.ids(), (QStringList{"1", "2", "3", "4", "6", "7", "8"}));
        QVERIFY(b.state->loadingMore());
        QVERIFY(!b.state->refreshing()); // the spinner went with the first page
        QVERIFY(b.settled());
        QCOMPARE(b.ids(), (QStringList{"1", "2", "3", "4", "6", "7", "8"}));
        QCOMPARE(b.state->subtitle(), QStringLiteral("7 từ đã lưu"));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(reset.count(), 0);
    }

    // A word the learner deletes while pages load stays deleted when a page brings it again,
    // and an undo puts it back among them.
    void aWordDeletedWhilePagesLoad() {
        Book b(page({1, 2, 3}, 6, 3));
        b.server.on("GET", after(3), slow(page({4, 5, 6}, 6)));
        QVERIFY(b.loaded());
        b.state->deleteAt(b.rowOf("2"));
        QCOMPARE(b.state->subtitle(), QStringLiteral("5 từ đã lưu"));
        // Another reload meanwhile: the service still has the word, and still counts it.
        b.server.on("GET", "/vocab?limit=500", slow(page({1, 2, 3}, 6, 3), 100));
        b.state->load();
        QVERIFY(b.settled());
        QCOMPARE(b.ids(), (QStringList{"1", "3", "4", "5", "6"}));
        QCOMPARE(b.state->subtitle(), QStringLiteral("5 từ đã lưu"));
        b.state->undoDelete();
        QCOMPARE(b.ids(), b.range(1, 6));
        QCOMPARE(b.state->subtitle(), QStringLiteral("6 từ đã lưu"));
    }

    void anOlderServiceCountsTheWordsItSent() {
        Book b(page({1, 2, 3}));
        QVERIFY(b.settled());
        QCOMPARE(b.state->subtitle(), QStringLiteral("3 từ đã lưu"));
        QVERIFY(!b.state->loadingMore());
        QCOMPARE(b.requests("GET", "/v1/vocab"), 1);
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
