// The desktop client's own Api against the real service: the requests exactly as the app
// sends them (its headers on every call, bodiless GETs and DELETEs with a JSON type) must
// get through the service's screening.
#include "api.h"
#include "devserver_process.h"
#include "memory_stores.h"
#include "task_helpers.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

using namespace orvi;
using namespace orvi::test;

// Test fixture with one service process and one Api that all its slots share. Qt Test runs private
// slots in the order they are declared. clientSeesTheServiceRefusals therefore relies on the
// account that clientCallsGetThrough registers.
class TestDevserverClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void clientCallsGetThrough();
    void clientSeesTheServiceRefusals();
    void answersCarryTheServiceTime();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DevServerProcess> m_server;
    // Both Api objects get this store and m_prefs by address, so these must outlive them. Members
    // are destroyed in reverse order of declaration, so m_api, declared later, goes first.
    MemorySecureStore m_store;
    MemoryPreferences m_prefs;
    std::unique_ptr<Api> m_api;
};

void TestDevserverClient::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_server = std::make_unique<DevServerProcess>(m_dir.path() + "/data");
    // The attempt limit allows two sign-in attempts. clientSeesTheServiceRefusals uses them up
    // with wrong passwords, so its third login is refused even with the right password.
    QVERIFY2(m_server->start("2024-03-12T09:00:00+07:00", {"--attempt-limits", "sign-in=2/600"}),
             qPrintable(m_server->stderrText()));
    m_api = std::make_unique<Api>(QString::fromStdString(m_server->base()), &m_store, &m_prefs);
}

void TestDevserverClient::clientCallsGetThrough() {
    // A call counts as passed only when its task has finished and carries no error.
    const auto ok = [](const auto &outcome) { return outcome->done && !outcome->error; };
    QVERIFY(ok(finish(m_api->registerAccount("client@orvi.test", "secret-pass"))));
    QVERIFY(m_api->hasToken());

    const auto settings = finish(m_api->patchSettings(Json{{"preferredEngine", "deepl"}}));
    QVERIFY(ok(settings));
    QCOMPARE((*settings->value)["settings"]["preferredEngine"], Json("deepl"));
    QVERIFY(ok(finish(m_api->saveProfile(Json{{"fullName", "Lan"}, {"age", 12}}))));
    const auto profile = finish(m_api->getProfile());
    QVERIFY(ok(profile));
    QCOMPARE((*profile->value)["fullName"], Json("Lan"));

    const auto saved = finish(m_api->saveVocab(Json{{"term", "École"}, {"sourceType", "manual"}}));
    QVERIFY(ok(saved));
    // The new item's id is kept so it can be deleted at the end, leaving the vocabulary empty
    // again.
    const std::string id = (*saved->value)["item"]["id"];
    // This term differs from the first only in letter case. The service reports it as deduped
    // instead of adding a second item, so vocab() still lists one.
    const auto again = finish(m_api->saveVocab(Json{{"term", "école"}}));
    QVERIFY(ok(again));
    QCOMPARE((*again->value)["deduped"], Json(true));
    const auto words = finish(m_api->vocab());
    QVERIFY(ok(words));
    QCOMPARE(words->value->size(), size_t(1));

    // The one saved word has put exactly one card into the review deck. That card's id is then
    // reviewed.
    const auto due = finish(m_api->dueCards());
    QVERIFY(ok(due));
    QCOMPARE(due->value->size(), size_t(1));
    const std::string card = (*due->value)[0]["id"];
    QVERIFY(ok(finish(m_api->review(QString::fromStdString(card), "easy"))));
    const auto stats = finish(m_api->stats());
    QVERIFY(ok(stats));
    // reviewedToday counts the single review just made.
    QCOMPARE((*stats->value)["reviewedToday"], Json(1));
    const auto entry = finish(m_api->dictLookup("Book."));
    QVERIFY(ok(entry));
    QVERIFY((*entry->value)["entry"].is_object());
    QVERIFY(ok(finish(m_api->devicesMine())));

    QVERIFY(ok(finish(m_api->deleteVocab(QString::fromStdString(id)))));
    const auto empty = finish(m_api->vocab());
    QVERIFY(ok(empty));
    QCOMPARE(empty->value->size(), size_t(0));
}

void TestDevserverClient::clientSeesTheServiceRefusals() {
    // An item id that does not exist is answered with 404 and the plain "error" code.
    const auto missing = finish(m_api->deleteVocab("99999"));
    QVERIFY(missing->done);
    QCOMPARE(apiError(*missing), (std::pair{404, QString("error")}));
    // These two wrong passwords use up the two attempts allowed by the limit set in initTestCase.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(apiError(*finish(m_api->login("client@orvi.test", "wrong-pass", {}))),
                 (std::pair{401, QString("invalid_credentials")}));
    // The third attempt is refused with 429 before the password is checked, so even the right one
    // fails.
    QCOMPARE(apiError(*finish(m_api->login("client@orvi.test", "secret-pass", {}))),
             (std::pair{429, QString("too_many_attempts")}));
}

// Every answer says the service's own time (here pinned), which the client counts class tests
// down against.
void TestDevserverClient::answersCarryTheServiceTime() {
    // A new Api has not yet had an answer from the service, so it has no server time until its
    // first call.
    Api fresh(QString::fromStdString(m_server->base()), &m_store, &m_prefs);
    QVERIFY(!fresh.serverNowMs());
    finish(fresh.courseCatalog());
    const std::optional<qint64> now = fresh.serverNowMs();
    // The pinned start of 09:00 at +07:00 is 02:00 UTC. The service clock may have moved on since
    // start, so up to ten seconds past it are allowed.
    const qint64 pinned = QDateTime(QDate(2024, 3, 12), QTime(2, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    QVERIFY(now);
    QVERIFY2(*now >= pinned && *now < pinned + 10'000, qPrintable(QString::number(*now - pinned)));
}

QTEST_GUILESS_MAIN(TestDevserverClient)
#include "tst_devserver_client.moc"
