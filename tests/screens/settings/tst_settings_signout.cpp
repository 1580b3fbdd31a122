// Signing out from the settings tab in the real shell: the sign-in view, the stored session gone,
// every tab dropped, and the next sign-in on the first tab.
#include "root_shell_state.h"
#include "safe_loader.h"
#include "task_helpers.h"
#include "view_fixture.h"

#include <QTest>

using namespace orvi;
using namespace orvi::test;

namespace {

constexpr auto kShell = "qrc:/qt/qml/Orvi/App/RootShell.qml";
constexpr int kSettingsTab = 8;

RootShellState *stateOf(ViewFixture &f) {
    return f.root->property("shell").value<RootShellState *>();
}
QQuickItem *tabItem(ViewFixture &f, int tab) {
    auto *loader = f.find<SafeLoader>(QStringLiteral("tab_%1").arg(tab));
    return loader ? loader->item() : nullptr;
}

} // namespace

class TestSettingsSignOut : public QObject {
    Q_OBJECT
private slots:
    void signOutShowsSignInAndStartsAfresh() {
        ViewFixture f;
        f.server.onJson("GET", "/v1/settings", 200,
                        R"({"settings":{"preferredEngine":"auto","byoProvider":null},"engines":[]})");
        f.server.onJson("POST", "/v1/auth/login", 200, R"({"accessToken":"tok-2"})");
        f.secure.values.insert(Api::kTokenKey, "tok-1");
        f.secure.removeDelayMs = 150;
        QVERIFY(f.show(kShell, 1000, 1800)); // tall enough for the whole column
        QTRY_VERIFY(f.find("mainWindow"));
        RootShellState *shell = stateOf(f);
        shell->select(1);
        shell->select(kSettingsTab);
        QTRY_VERIFY(tabItem(f, kSettingsTab));
        QTRY_VERIFY(f.find("signOutButton") && f.find("signOutButton")->isVisible());

        QQuickItem *button = f.find("signOutButton");
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, button->mapToScene(QPointF(20, 20)).toPoint());
        // Until the store has forgotten the session the shell stays.
        QTest::qWait(60);
        QVERIFY(shell->loggedIn());
        QTRY_VERIFY(!shell->loggedIn());
        QTRY_VERIFY(f.find<SafeLoader>("loginSlot")->item());
        QVERIFY(!f.find("mainWindow"));
        QVERIFY(!f.secure.values.contains(Api::kTokenKey));
        QVERIFY(!f.api.hasToken());
        f.shoot("settings_signed_out");

        // The next sign-in starts on the review tab, with no other tab built.
        const auto signedIn = finish(f.api.login(QStringLiteral("demo@orvi.test"), QStringLiteral("pw"), {}));
        QVERIFY(signedIn->done && !signedIn->error);
        shell->onLoggedIn();
        QTRY_VERIFY(f.find("mainWindow"));
        QCOMPARE(shell->index(), 0);
        QTRY_VERIFY(tabItem(f, 0));
        for (int tab = 1; tab < 9; ++tab)
            QVERIFY2(!tabItem(f, tab), qPrintable(QString::number(tab)));
    }
};

QTEST_MAIN(TestSettingsSignOut)
#include "tst_settings_signout.moc"
