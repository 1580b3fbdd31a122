/*
 * Tests the application's root QML shell through a ViewFixture that loads RootShell.qml into a
 * window backed by a fake secure store, a fake server and an API client. The width classes are
 * checked directly against Responsive. The shell itself is checked for which of sign-in or the
 * main window it shows, for the switch between a bottom bar and a rail as the window is resized,
 * for tab views that are built on first visit and then kept, for shortcuts, and for the return to
 * sign-in after a 401. RootShellState, read from the root's "shell" property, is driven with
 * select() and onLoggedIn() wherever clicking is not the point of the test. The last cases build
 * throwaway QML to show SafeLoader's error card and the recording of QML warnings.
 */
#include "responsive.h"
#include "root_shell_state.h"
#include "safe_loader.h"
#include "task_helpers.h"
#include "view_fixture.h"

#include <QAccessible>
#include <QFile>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace orvi;
using namespace orvi::test;

namespace {
// Resource URL of the shell under test, used by every shell test except the one that loads a copy
// from a temporary directory.
constexpr auto kShell = "qrc:/qt/qml/Orvi/App/RootShell.qml";
}

class TestRootShell : public QObject {
    Q_OBJECT

    static RootShellState *stateOf(ViewFixture &f) {
        // QVariant::value gives null when the property is missing or holds another type, so a test
        // that dereferences this fails at once instead of reading some other object.
        return f.root->property("shell").value<RootShellState *>();
    }
    static QQuickItem *tabItem(ViewFixture &f, int tab) {
        // Each tab N sits in a SafeLoader named "tab_N". Null covers both a missing loader and a
        // loader with nothing built yet, which the tests read as "not built".
        auto *loader = f.find<SafeLoader>(QStringLiteral("tab_%1").arg(tab));
        return loader ? loader->item() : nullptr;
    }
    static bool signedInShell(ViewFixture &f, int width = 1000) {
        // A token stored under Api::kTokenKey before show() is what makes the shell start signed
        // in. The default width of 1000 falls in the Expanded class (840 to 1239).
        f.secure.values.insert(Api::kTokenKey, "tok");
        if (!f.show(kShell, width)) return false;
        // The main window can appear after show() returns, so the helper polls for it rather than
        // checking once.
        return QTest::qWaitFor([&] { return f.find(QStringLiteral("mainWindow")) != nullptr; });
    }

private slots:
    // Each boundary is tested on both sides. 599.5 must still be Compact, so bounds are not
    // rounded. NaN is expected to land in Large.
    void widthClasses_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("expected");
        QTest::newRow("599") << 599.0 << int(Responsive::Compact);
        QTest::newRow("599.5") << 599.5 << int(Responsive::Compact);
        QTest::newRow("600") << 600.0 << int(Responsive::Medium);
        QTest::newRow("839") << 839.0 << int(Responsive::Medium);
        QTest::newRow("840") << 840.0 << int(Responsive::Expanded);
        QTest::newRow("1239") << 1239.0 << int(Responsive::Expanded);
        QTest::newRow("1240") << 1240.0 << int(Responsive::Large);
        QTest::newRow("nan") << std::nan("") << int(Responsive::Large);
    }
    void widthClasses() {
        QFETCH(double, width);
        QFETCH(int, expected);
        QCOMPARE(int(Responsive::classOf(width)), expected);
    }

    // Only the first and last classes are checked by name.
    void windowClassNames() {
        QCOMPARE(Responsive::name(Responsive::Compact), QStringLiteral("WindowClass.compact"));
        QCOMPARE(Responsive::name(Responsive::Large), QStringLiteral("WindowClass.large"));
    }

    // With no token in the store, the login slot gets an item and no main window is created.
    void signedOutShowsSignIn() {
        ViewFixture f;
        QVERIFY(f.show(kShell));
        QTRY_VERIFY(f.find("loginSlot")->property("item").value<QQuickItem *>());
        QVERIFY(!f.find("mainWindow"));
    }

    void unreadableStoreShowsSignInWithNotice() {
        ViewFixture f;
        // A store that cannot be read must still end loading, leave the user signed out and
        // explain why in a notice, rather than stay on the loading state.
        f.secure.failReads = true;
        QVERIFY(f.show(kShell));
        QTRY_VERIFY(!stateOf(f)->loading());
        QVERIFY(!stateOf(f)->loggedIn());
        QVERIFY(!stateOf(f)->notice().isEmpty());
    }

    // Starting compact with tab 1 chosen, each step checks the following: the bar shows below 600
    // and the rail from 600 on; the rail logo reads "ZQ" up to 839 and "Orvi" from 840; and the
    // logo's accessible name matches its text. Across all widths, the chosen index and the very
    // same tab item pointers remain, so a layout change does not rebuild screens. One screenshot
    // is taken per width.
    void layoutFollowsWidthAndKeepsScreens() {
        ViewFixture f;
        QVERIFY(signedInShell(f, 599));
        stateOf(f)->select(1);
        QTRY_VERIFY(tabItem(f, 1));
        QQuickItem *wordbook = tabItem(f, 1);
        QQuickItem *review = tabItem(f, 0);

        // A resize step: the target width, whether the bottom navBar (rather than the navRail)
        // should show, and the rail logo text, which is ignored when the bar shows.
        struct Step {
            int width;
            bool bar;
            const char *logo;
        };
        for (const Step &s : {Step{599, true, ""}, Step{600, false, "ZQ"}, Step{839, false, "ZQ"},
                              Step{840, false, "Orvi"}, Step{1240, false, "Orvi"}, Step{500, true, ""}}) {
            f.resize(s.width, 700);
            // Lets the shell's bindings react to the new size before visibility is read.
            QCoreApplication::processEvents();
            QCOMPARE(f.find("navBar")->isVisible(), s.bar);
            QCOMPARE(f.find("navRail")->isVisible(), !s.bar);
            if (!s.bar) {
                QCOMPARE(f.find("railLogo")->property("text").toString(), QString::fromLatin1(s.logo));
                QAccessibleInterface *logo = QAccessible::queryAccessibleInterface(f.find("railLogo"));
                QCOMPARE(logo->text(QAccessible::Name), QString::fromLatin1(s.logo));
                QCOMPARE(logo->childCount(), 0); // the painted copy is not read again
            }
            QCOMPARE(stateOf(f)->index(), 1);
            QCOMPARE(tabItem(f, 1), wordbook);
            QCOMPARE(tabItem(f, 0), review);
            f.shoot(QStringLiteral("shell_%1").arg(s.width));
        }
    }

    void tabsAreBuiltOnFirstVisitAndKept() {
        ViewFixture f;
        // After sign-in only tab 0 exists; tabs 1 to 8 have no item until chosen.
        QVERIFY(signedInShell(f));
        QQuickItem *review = tabItem(f, 0);
        QVERIFY(review);
        for (int tab = 1; tab < 9; ++tab)
            QVERIFY2(!tabItem(f, tab), qPrintable(QString::number(tab)));

        // mouseClick takes window coordinates, so a point 20,20 inside nav_1 is mapped to the
        // scene. This selects tab 1 through real input instead of select().
        QTest::mouseClick(&f.window, Qt::LeftButton, {},
                          f.find("nav_1")->mapToScene(QPointF(20, 20)).toPoint());
        QTRY_COMPARE(stateOf(f)->index(), 1);
        QQuickItem *wordbook = tabItem(f, 1);
        QVERIFY(wordbook);
        // The old tab is hidden, not destroyed; the pointer stays valid and is compared again
        // below.
        QVERIFY(!review->isVisible());
        auto *search = ViewFixture::findIn(wordbook, "searchField");
        QVERIFY(search);
        search->setProperty("text", "nửa chừng");

        // Away and back: the same tab, with what was typed in it.
        stateOf(f)->select(0);
        QCOMPARE(tabItem(f, 0), review);
        QCOMPARE(tabItem(f, 1), wordbook); // kept while hidden
        stateOf(f)->select(1);
        QCOMPARE(ViewFixture::findIn(wordbook, "searchField")->property("text").toString(),
                 QStringLiteral("nửa chừng"));
    }

    void addButtonOnlyOnFirstTwoTabs() {
        ViewFixture f;
        QVERIFY(signedInShell(f));
        // The add button shows on tabs 0 and 1 and on none of the other seven.
        for (int tab = 0; tab < 9; ++tab) {
            stateOf(f)->select(tab);
            QCOMPARE(f.find("addButton")->isVisible(), tab <= 1);
        }
        stateOf(f)->select(0);
        QCOMPARE(f.find("addButton")->property("tip").toString(), QStringLiteral("Thêm từ (Ctrl+N)"));
    }

    void shortcuts() {
        ViewFixture f;
        QVERIFY(signedInShell(f));
        // Shortcuts only reach an active window, so the test waits for focus first.
        QTRY_VERIFY(f.window.isActive());
        // Ctrl+digit picks the tab one below the digit: Ctrl+5 gives index 4, Ctrl+9 gives index
        // 8.
        QTest::keyClick(&f.window, Qt::Key_5, Qt::ControlModifier);
        QTRY_COMPARE(stateOf(f)->index(), 4);
        QTest::keyClick(&f.window, Qt::Key_9, Qt::ControlModifier);
        QTRY_COMPARE(stateOf(f)->index(), 8);
        QVERIFY(!f.find("addButton")->isVisible());

        // Searched as a QObject from the root, not as an item, and checked through its "visible"
        // and "opened" properties.
        QObject *sheet = ViewFixture::findIn<QObject>(f.root.get(), "addSheet");
        QVERIFY(sheet);
        QVERIFY(!sheet->property("visible").toBool());
        // Ctrl+N opens the sheet even on tab 8, where the add button itself is hidden.
        QTest::keyClick(&f.window, Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY(sheet->property("opened").toBool());
        f.shoot("add_sheet");
        // The open sheet takes the keys for itself.
        QTest::keyClick(&f.window, Qt::Key_2, Qt::ControlModifier);
        // A fixed short wait gives a wrongly handled Ctrl+2 time to change the index before it is
        // checked.
        QTest::qWait(50);
        QCOMPARE(stateOf(f)->index(), 8);
    }

    void expiryReturnsToSignInAndDropsTabs() {
        ViewFixture f;
        QVERIFY(signedInShell(f));
        stateOf(f)->select(1);
        stateOf(f)->select(6);
        QTRY_VERIFY(tabItem(f, 6));
        // QPointer turns null when the item is deleted, so the test can observe the tab being
        // dropped without holding a dangling pointer.
        QPointer<QQuickItem> exam = tabItem(f, 6);

        // The fake server answers /exams with 401. The request's caller must still see the status
        // and the body's error text, and the shell must react by going back to sign-in.
        f.server.onJson("GET", "/exams", 401, R"({"error":"unauthorized"})");
        auto out = finish(f.api.get("/exams"));
        QCOMPARE(apiError(*out), std::optional(std::pair(401, QStringLiteral("unauthorized"))));
        QTRY_VERIFY(f.find("loginSlot")->property("item").value<QQuickItem *>());
        QVERIFY(!f.find("mainWindow"));
        QTRY_VERIFY(exam.isNull());
        // The chosen tab survives sign-out, so after signing in again the user lands where they
        // were.
        QCOMPARE(stateOf(f)->index(), 6);

        // After sign-in, only the current tab 6 is rebuilt. Tab 1 waits until it is chosen again,
        // while tab 0 still counts as visited.
        stateOf(f)->onLoggedIn();
        QTRY_VERIFY(tabItem(f, 6));
        QVERIFY(tabItem(f, 6) != nullptr);
        QCOMPARE(stateOf(f)->index(), 6);
        QVERIFY(!tabItem(f, 1)); // built again only when chosen
        QVERIFY(stateOf(f)->isVisited(0));
    }

    void brokenViewShowsErrorCard() {
        // A view with an unknown property is written next to a host that loads it through
        // SafeLoader by a relative path, which resolves against Host.qml's own directory.
        QTemporaryDir dir;
        const QString broken = dir.filePath("Broken.qml");
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nItem { nonsense: 1 }\n");
        file.close();
        const QString host = dir.filePath("Host.qml");
        QFile hostFile(host);
        QVERIFY(hostFile.open(QIODevice::WriteOnly));
        hostFile.write("import QtQuick\nimport Orvi.App\nItem { SafeLoader { objectName: \"loader\"; "
                       "anchors.fill: parent; "
                       "source: \"Broken.qml\" } }\n");
        hostFile.close();

        ViewFixture f;
        QVERIFY(f.show(QUrl::fromLocalFile(host).toString()));
        auto *loader = f.find<SafeLoader>("loader");
        // errorText must name the offending property. The loader still gets an item: the error
        // card, whose errorDetails shows the same text and which fills the loader's whole area.
        QVERIFY(loader->errorText().contains("nonsense"));
        QVERIFY(loader->item());
        auto *details = ViewFixture::findIn(loader->item(), "errorDetails");
        QVERIFY(details);
        QCOMPARE(details->property("text").toString(), loader->errorText());
        QCOMPARE(loader->item()->size(), loader->size());
        f.shoot("error_card");
    }

    // The shell's own markup, next to a sign-in view that cannot be built.
    void failingSignInViewShowsErrorCard() {
        // The shell's markup is copied next to a LoginView.qml that declares notice and loggedIn
        // but also has an unknown property. QML resolves types from a file's own directory, so the
        // copy picks up this broken view.
        QTemporaryDir dir;
        QFile shell(QStringLiteral(":/qt/qml/Orvi/App/RootShell.qml"));
        QVERIFY(shell.open(QIODevice::ReadOnly));
        QFile copy(dir.filePath("RootShell.qml"));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(shell.readAll());
        copy.close();
        QFile broken(dir.filePath("LoginView.qml"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(
            "import QtQuick\nItem { property string notice; signal loggedIn(); undefinedThing: 1 }\n");
        broken.close();

        ViewFixture f;
        QVERIFY(f.show(QUrl::fromLocalFile(copy.fileName()).toString()));
        QTRY_VERIFY(f.find<SafeLoader>("loginSlot")->item());
        auto *loader = f.find<SafeLoader>("loginSlot");
        QVERIFY(loader->errorText().contains("undefinedThing"));
        QVERIFY(ViewFixture::findIn(loader->item(), "errorDetails"));
        QCOMPARE(loader->item()->size(), loader->size());
    }

    // A warning from a view fails its test; the fixture's check is what makes that so.
    void viewWarningsAreRecorded() {
        // The width and height bindings depend on each other, so creating the item provokes a
        // binding-loop warning that QmlWarnings must have caught.
        ViewFixture f;
        QQmlComponent loop(&f.engine);
        loop.setData("import QtQuick\nItem { width: height + 1; height: width + 1 }\n",
                     QUrl("qrc:/loop.qml"));
        std::unique_ptr<QObject> item(loop.create());
        QVERIFY(item);
        QVERIFY2(QmlWarnings::messages().join(' ').contains("Binding loop"),
                 qPrintable(QmlWarnings::messages().join(' ')));
        // Clears the deliberate warning so that the fixture's check does not hold it against this
        // test.
        QmlWarnings::clear();
    }
};

QTEST_MAIN(TestRootShell)
#include "tst_root_shell.moc"
