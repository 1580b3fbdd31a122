// The speaking tab's word comes from all the learner's words: a random page of the service's
// count, then a random word of that page, fetching the pages before it as far as needed.
#include "api_fixture.h"
#include "speak_screen_state.h"
#include "speech_recognizer_fake.h"
#include "task_helpers.h"
#include "word_draw.h"

#include <QTest>

using namespace orvi;
using namespace orvi::test;

namespace {

QByteArray page(int from, int to, int total, bool more) {
    Json items = Json::array();
    for (int i = from; i <= to; ++i)
        items.push_back({{"id", std::to_string(i)}, {"term", "w" + std::to_string(i)}, {"ipa", nullptr}});
    Json answer = {{"items", items}, {"total", total}};
    if (more) answer["next"] = std::to_string(to);
    return QByteArray::fromStdString(answer.dump());
}

// Eight words in pages of three: w1-w3, w4-w6, w7-w8.
struct Paged : ApiFixture {
    Paged() {
        secure.values.insert(Api::kTokenKey, "tok");
        server.onJson("GET", "/vocab?limit=3", 200, page(1, 3, 8, true));
        server.onJson("GET", "/vocab?limit=3&before=3", 200, page(4, 6, 8, true));
        server.onJson("GET", "/vocab?limit=3&before=6", 200, page(7, 8, 8, false));
    }
    int pages() const {
        int n = 0;
        for (const auto &r : server.requests())
            n += r.target.startsWith("/v1/vocab");
        return n;
    }
};

// Gives the scripted answers in turn and notes the bounds it was asked for.
struct Script {
    QList<int> answers;
    QList<int> bounds;
    WordDraw::Picker picker() {
        return [this](int bound) {
            bounds << bound;
            return answers.isEmpty() ? 0 : answers.takeFirst();
        };
    }
};

QString termOf(const Json &word) {
    return word.is_object() ? QString::fromStdString(word.value("term", "")) : QString();
}

} // namespace

class TestSpeakWordDraw : public QObject {
    Q_OBJECT
private slots:
    void drawsAPageThenAWordOfIt_data() {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QList<int>>("bounds");
        QTest::addColumn<QString>("term");
        QTest::addColumn<int>("pages");
        QTest::newRow("first page") << QList<int>{0, 2} << QList<int>{3, 3} << "w3" << 1;
        QTest::newRow("middle page") << QList<int>{1, 0} << QList<int>{3, 3} << "w4" << 2;
        QTest::newRow("last page, shorter") << QList<int>{2, 1} << QList<int>{3, 2} << "w8" << 3;
    }
    void drawsAPageThenAWordOfIt() {
        QFETCH(QList<int>, answers);
        QFETCH(QList<int>, bounds);
        QFETCH(QString, term);
        QFETCH(int, pages);
        Paged f;
        WordDraw draw;
        draw.setApi(&f.api);
        draw.setPageSize(3);
        QVERIFY(finish(draw.start())->done);
        QCOMPARE(draw.total(), 8);
        Script pick{answers, {}};
        const qint64 index = draw.drawIndex(pick.picker());
        QCOMPARE(pick.bounds, bounds);
        auto word = finish(draw.wordAt(index, pick.picker()));
        QVERIFY(word->done);
        QCOMPARE(termOf(*word->value), term);
        QCOMPARE(f.pages(), pages);
        // Pages once fetched are kept for the next draws.
        QVERIFY(draw.loadedAt(index));
        QVERIFY(finish(draw.wordAt(0, pick.picker()))->done);
        QCOMPARE(f.pages(), pages);
    }

    void aPageThatFailsGivesAWordAlreadyLoaded() {
        Paged f;
        f.server.onJson("GET", "/vocab?limit=3&before=3", 500, R"({"error":"boom"})");
        WordDraw draw;
        draw.setApi(&f.api);
        draw.setPageSize(3);
        QVERIFY(finish(draw.start())->done);
        Script pick{{1}, {}};
        auto word = finish(draw.wordAt(7, pick.picker()));
        QCOMPARE(termOf(*word->value), QStringLiteral("w2"));
        QCOMPARE(pick.bounds, QList<int>{3});
    }

    // The speaking tab itself: a first word past the first page is fetched before it shows.
    void theSpeakingTabReachesAWordPastTheFirstPage() {
        Paged f;
        FakeSpeechRecognizer::Installed recognizer;
        f.server.onJson("GET", "/vocab?limit=500", 200, page(1, 3, 6, true));
        f.server.onJson("GET", "/vocab?limit=500&before=3", 200, page(4, 6, 6, false));
        Api::setInstance(&f.api);
        {
            SpeakScreenState speak;
            QList<int> answers{5, 1};
            speak.setPicker([&answers](int) { return answers.isEmpty() ? 0 : answers.takeFirst(); });
            QTRY_VERIFY(!speak.loading());
            QCOMPARE(speak.term(), QStringLiteral("w6"));
            QCOMPARE(f.pages(), 2);
            speak.next();
            QCOMPARE(speak.term(), QStringLiteral("w2")); // its page is here: at once
            QCOMPARE(f.pages(), 2);
        }
        Api::setInstance(nullptr);
    }
};

QTEST_MAIN(TestSpeakWordDraw)
#include "tst_speak_word_draw.moc"
