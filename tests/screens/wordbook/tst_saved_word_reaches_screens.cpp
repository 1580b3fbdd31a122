// A word saved on any screen reaches the other screens that list words, through the client's one
// signal: the review reloads its due cards unless a card is being answered, and the speaking tab
// draws from a new first page.
#include "api_fixture.h"
#include "review_screen_state.h"
#include "speak_screen_state.h"
#include "speech_recognizer_fake.h"
#include "task_helpers.h"

#include <QTest>

using namespace orvi;
using namespace orvi::test;

namespace {

QByteArray dueCards(int n) {
    Json list = Json::array();
    for (int i = 1; i <= n; ++i)
        list.push_back({{"id", "c" + std::to_string(i)}, {"vocab", {{"term", "word" + std::to_string(i)}}}});
    return QByteArray::fromStdString(Json{{"cards", list}}.dump());
}

struct Screens : ApiFixture {
    Screens() {
        Api::setInstance(&api);
        server.onJson("GET", "/srs/due", 200, dueCards(2));
        server.onJson("GET", "/srs/stats", 200, R"({"dueToday":2,"streak":1})");
        server.onJson("POST", "/srs/c1/review", 200, "{}");
        server.onJson("POST", "/vocab", 201, R"({"item":{"id":"9","term":"new"},"deduped":false})");
    }
    ~Screens() { Api::setInstance(nullptr); }
    int requests(const QByteArray &prefix) const {
        int n = 0;
        for (const auto &r : server.requests())
            n += r.target.startsWith(prefix);
        return n;
    }
    void save() { QVERIFY(finish(api.saveVocab(Json{{"term", "new"}}))->done); }
};

} // namespace

class TestSavedWordReachesScreens : public QObject {
    Q_OBJECT
private slots:
    void reviewReloadsWhenNoCardIsBeingAnswered() {
        Screens s;
        ReviewScreenState review;
        QTRY_VERIFY(!review.loading());
        QCOMPARE(s.requests("/v1/srs/due"), 1);
        s.save();
        QTRY_COMPARE(s.requests("/v1/srs/due"), 2);
        QTRY_VERIFY(!review.loading());
    }

    void reviewWaitsForTheCardBeingAnswered() {
        Screens s;
        ReviewScreenState review;
        QTRY_VERIFY(!review.loading());
        review.reveal();
        s.save();
        // Turned over: the learner is answering this card; it stays.
        QCoreApplication::processEvents();
        QCOMPARE(s.requests("/v1/srs/due"), 1);
        QCOMPARE(review.cardId(), QStringLiteral("c1"));
        s.save(); // a second word while waiting: still one reload later
        review.grade("ok");
        QTRY_COMPARE(s.requests("/v1/srs/due"), 2);
        QTRY_VERIFY(!review.loading());
        review.reveal();
        QCoreApplication::processEvents();
        QCOMPARE(s.requests("/v1/srs/due"), 2);
    }

    void speakingDrawsFromANewFirstPage() {
        Screens s;
        FakeSpeechRecognizer::Installed recognizer;
        s.server.onJson("GET", "/vocab", 200, R"({"items":[{"id":"1","term":"ship"}],"total":1})");
        SpeakScreenState speak;
        QTRY_VERIFY(!speak.loading());
        QCOMPARE(speak.term(), QStringLiteral("ship"));
        s.server.onJson("GET", "/vocab", 200, R"({"items":[{"id":"9","term":"new"}],"total":1})");
        s.save();
        speak.next();
        QTRY_COMPARE(speak.term(), QStringLiteral("new"));
        QCOMPARE(s.requests("/v1/vocab?"), 2);
    }
};

QTEST_MAIN(TestSavedWordReachesScreens)
#include "tst_saved_word_reaches_screens.moc"
