/*
 * Checks KeychainStore under the service name "OrviTest" against the store the application really
 * uses. One key goes through a read while unset, a write of text with a non-ASCII letter, a read
 * back, an overwrite, a remove and a second remove. Each call is passed through finish(), and then
 * its error and value are checked.
 */
#include "keychain_store.h"
#include "task_helpers.h"

#include <QTest>

using namespace orvi;
using namespace orvi::test;

// The real store, as the application uses it.
class TestKeychainStore : public QObject {
    Q_OBJECT
private slots:
    void roundTrip() {
        KeychainStore store(QStringLiteral("OrviTest"));
        // The value is a nested optional. The outer one is set when the read answered, and an
        // empty inner one means no entry, so an unset key is not an error.
        auto missing = finish(store.read("do_dizer"));
        QVERIFY(!missing->error);
        QVERIFY(missing->value.has_value());
        QVERIFY(!missing->value->has_value());

        QVERIFY(!finish(store.write("do_dizer", QStringLiteral("tôken-1")))->error);
        auto read = finish(store.read("do_dizer"));
        QVERIFY(!read->error);
        QCOMPARE(read->value->value(), QStringLiteral("tôken-1"));

        // A second write to the same key replaces the first text.
        QVERIFY(!finish(store.write("do_dizer", QStringLiteral("token-2")))->error);
        QCOMPARE(finish(store.read("do_dizer"))->value->value(), QStringLiteral("token-2"));

        QVERIFY(!finish(store.remove("do_dizer"))->error);
        QVERIFY(!finish(store.read("do_dizer"))->value->has_value());
        QVERIFY(!finish(store.remove("do_dizer"))->error); // removing twice is fine
    }
};

QTEST_GUILESS_MAIN(TestKeychainStore)
#include "tst_keychain_store.moc"
