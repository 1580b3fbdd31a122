// The mock-exam tab end to end in a real X11 window (run by e2e_exam.sh under Xvfb) against the
// real development service: a whole TOEIC paper answered through the controls, handed in, and
// its scaled scores shown; then a link card opens the practice page in the system's browser,
// which here is a stand-in xdg-open that records the address.
#include "api.h"
#include "devserver_process.h"
#include "exam_screen_state.h"
#include "fonts.h"
#include "memory_stores.h"
#include "qml_modules.h"
#include "qml_warnings.h"
#include "task_helpers.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace orvi;
using namespace orvi::test;

namespace {

// Drives the whole mock-exam screen against a spawned development service, with one QML engine,
// window and root shared by both slots. initTestCase starts the service in a temporary directory,
// registers an account and installs the Api before any QML is made. The first slot creates the
// screen, answers the paper toeic-1 from the papers file through each row's control, and returns
// to the list. The second slot clicks a link card on that same list, so it depends on running
// after the first. findIn, below, walks both the QObject tree and the visual item tree, because a
// view's delegates can sit in the visual tree without being QObject children.
template <typename T = QQuickItem> T *findIn(QObject *from, const QString &name) {
    if (!from) return nullptr;
    // A name match of the wrong type does not stop the search; its children are still visited.
    if (from->objectName() == name)
        if (auto *hit = qobject_cast<T *>(from)) return hit;
    // Searches QObject children first, depth first; the first match found wins.
    for (QObject *child : from->children())
        if (T *hit = findIn<T>(child, name)) return hit;
    // Visual children whose QObject parent is this item were already covered above, so only those
    // parented elsewhere are searched here, and none twice.
    if (auto *item = qobject_cast<QQuickItem *>(from))
        for (QQuickItem *child : item->childItems())
            if (child->parent() != item)
                if (T *hit = findIn<T>(child, name)) return hit;
    return nullptr;
}

} // namespace

// The class is its own fixture: its members live across both slots, and find searches the current
// root, returning null before one exists.
class TestExamEndToEnd : public QObject {
    Q_OBJECT

    QQuickItem *find(const QString &name) { return findIn(m_root.get(), name); }
    // Unlike the drill fixture's click, this does not require the item to be visible.
    void click(QQuickItem *item) {
        QVERIFY(item);
        QTest::mouseClick(&m_window, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    QQuickItem *showRow(int i) {
        // Scrolls the paper's list so that row i gets a delegate, then waits briefly; the returned
        // row may be null if it has not been created yet.
        QMetaObject::invokeMethod(find("paperRows"), "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 1));
        QTest::qWait(30);
        return find("row_" + QString::number(i));
    }
    void shoot(const QString &name) {
        // Screenshots are taken only when ORVI_SHOTS names a directory, and are saved there as
        // name.png.
        const QString dir = qEnvironmentVariable("ORVI_SHOTS");
        if (dir.isEmpty()) return;
        m_window.grabWindow().save(dir + "/" + name + ".png");
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_server = std::make_unique<DevServerProcess>(m_dir.path() + "/data");
        // The service is given a fixed time string; on failure the message is the service's
        // stderr.
        QVERIFY2(m_server->start("2024-03-12T09:00:00+07:00"), qPrintable(m_server->stderrText()));
        m_api = std::make_unique<Api>(QString::fromStdString(m_server->base()), &m_secure, &m_prefs);
        // finish waits for the registration task; the slot stops unless it reports done.
        QVERIFY(finish(m_api->registerAccount("e2e-exam@orvi.test", "secret-pass"))->done);
        Api::setInstance(m_api.get());
        loadFonts();
        prepareQmlEngine(m_engine);
    }
    void cleanupTestCase() {
        // The root goes before the Api instance is cleared, so the screen never outlives the
        // client it uses.
        m_root.reset();
        Api::setInstance(nullptr);
        // Reports the QML warnings collected by m_warnings during the run.
        QmlWarnings::check(__FILE__, __LINE__);
    }

    void wholeToeicPaperIsMarkedOnItsScale() {
        QQmlComponent component(&m_engine, QUrl("qrc:/qt/qml/Orvi/Screens/exam/ExamScreen.qml"));
        m_root.reset(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(m_root, qPrintable(component.errorString()));
        auto *exam = m_root->property("exam").value<ExamScreenState *>();
        // The web site is the service itself, as scripts/run sets it.
        exam->setWebBase(QString::fromStdString(m_server->base()).chopped(3));
        m_root->setParentItem(m_window.contentItem());
        m_window.resize(1000, 760);
        m_root->setSize(QSizeF(1000, 760));
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));

        // The paper list loads over HTTP, so this waits up to ten seconds for the first card.
        QTRY_VERIFY_WITH_TIMEOUT(find("paper_0"), 10000);
        QCOMPARE(findIn(find("paper_0"), "paperTitle")->property("text").toString(),
                 QString("TOEIC 4 kỹ năng — Đề 1"));
        QVERIFY(find("paper_1"));
        QVERIFY(!find("paper_2")); // the draft and the paper flagged with text "1" are not listed
        shoot("e2e_exam_list");
        click(find("paper_0"));
        QTRY_VERIFY_WITH_TIMEOUT(find("examTaking"), 10000);

        // Answer every question from the paper's keys, through its control.
        QFile file(ORVI_EXAM_PAPERS);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const Json data = Json::parse(file.readAll().toStdString());
        std::map<std::string, Json> keys;
        // Collects every question of paper toeic-1 by id; std::map keeps one entry per id.
        for (const Json &p : data["papers"])
            if (p["id"] == "toeic-1")
                for (const Json &s : p["sections"])
                    for (const Json &part : s["parts"])
                        for (const Json &q : part["questions"])
                            keys[q["id"]] = q;
        const auto &rows = exam->rows()->rows();
        int answered = 0;
        for (int i = 0; i < rows.size(); ++i) {
            // Headings, parts and other non-question rows are skipped.
            if (rows[i].kind != u"question") continue;
            // at() throws if a row's question id is not in the file.
            const Json &q = keys.at(rows[i].questionId.toStdString());
            QQuickItem *row = showRow(i);
            QVERIFY(row);
            if (rows[i].control == u"radio") {
                click(findIn(row, "option_" + QString::number(q["key"].get<int>())));
            } else if (rows[i].control == u"dropdown") {
                findIn(row, "matchingBox")->forceActiveFocus();
                // With nothing chosen, key+1 Down presses reach option key; for example, key 2
                // takes three presses.
                for (int k = 0; k <= q["key"].get<int>(); ++k)
                    QTest::keyClick(&m_window, Qt::Key_Down);
            } else {
                QQuickItem *field = findIn(row, rows[i].control == u"line" ? "lineAnswer" : "linesAnswer");
                click(field);
                // Text questions take their first accepted answer; a question without one, a
                // writing task, gets a fixed sentence.
                const std::string text = q.contains("accept")
                                             ? q["accept"][0].get<std::string>()
                                             : "I would like to suggest the Italian place near the office.";
                // Types one key click per character, so the text must be plain ASCII.
                for (const char c : text)
                    QTest::keyClick(&m_window, c);
            }
            ++answered;
        }
        // Every question in the file had a row, and each was answered once.
        QCOMPARE(answered, int(keys.size()));
        // The state stored one answer per question.
        QCOMPARE(exam->answers().size(), keys.size());
        // Scrolls to the last row so the submit button below it is created.
        showRow(int(rows.size()) - 1);
        QTRY_VERIFY(find("submitButton") && find("submitButton")->isVisible());
        shoot("e2e_exam_taking");
        click(find("submitButton"));
        QTRY_VERIFY_WITH_TIMEOUT(find("examResult"), 15000);
        // All objective answers are right, so each scaled section reads 495 and the total 990.
        QCOMPARE(find("resultTitle")->property("text").toString(), QString("TOEIC — 990/990"));
        QCOMPARE(findIn(find("score_listening"), "scoreValue")->property("text").toString(), QString("495"));
        QCOMPARE(findIn(find("score_reading"), "scoreValue")->property("text").toString(), QString("495"));
        QCOMPARE(findIn(find("score_total"), "scoreValue")->property("text").toString(), QString("990"));
        // The writing score has to exist; its value is not checked.
        QVERIFY(findIn(find("score_writing"), "scoreValue"));
        // The look back lists every objective question, all right here, and each task's rubric.
        size_t objective = 0;
        // Questions with minWords are writing tasks and are left out of the objective count.
        for (const auto &[id, q] : keys)
            objective += !q.contains("minWords");
        QCOMPARE(find("reviewHeading")->property("text").toString(),
                 QString("Xem lại bài làm · đúng %1/%1").arg(objective));
        // Review questions are indexed from 0, so the last one is objective-1.
        QVERIFY(find("reviewQuestion_" + QString::number(objective - 1)));
        QVERIFY(find("reviewTask_0"));
        shoot("e2e_exam_result");
        click(find("backToListButton"));
        // Leaving the result view puts the list, with its link cards, back on screen for the next
        // slot.
        QTRY_VERIFY(find("examList")->isVisible());
    }

    void linkCardOpensThePracticePage() {
        // The browser launcher set up by the script writes the address it was given to this file.
        const QString record = qEnvironmentVariable("ORVI_E2E_BROWSER_LOG");
        QVERIFY2(!record.isEmpty(), "run through e2e_exam.sh");
        click(find("gameCard"));
        const QString expected =
            QString::fromStdString(m_server->base()).chopped(3) + "/orvi/web/aptis-game.html";
        // The launcher runs asynchronously, so the record file may appear only after a delay.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
        const auto recorded = [&record] {
            // An unreadable record reads as empty, so the comparison keeps retrying until it times
            // out.
            QFile log(record);
            return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).trimmed() : QString();
        };
        QTRY_COMPARE(recorded(), expected);
        // The address must also serve a page from the service, not just be recorded.
        const Reply page = m_server->fetch(expected.toStdString());
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.find("Game luyện Aptis") != std::string::npos);
        // No snackbar means the screen did not report a failure to open.
        QVERIFY(!find("snackbar")->isVisible());
    }

private:
    // Declared first, so it exists before anything can warn and is destroyed last.
    QmlWarnings m_warnings;
    // Declared before the server, so the data directory outlives the process that uses it.
    QTemporaryDir m_dir;
    std::unique_ptr<DevServerProcess> m_server;
    MemorySecureStore m_secure;
    MemoryPreferences m_prefs;
    // Holds pointers to m_secure and m_prefs, which are declared before it and so outlive it.
    std::unique_ptr<Api> m_api;
    QQmlEngine m_engine;
    QQuickWindow m_window;
    // Declared last, so the root is destroyed before the window and engine it depends on.
    std::unique_ptr<QQuickItem> m_root;
};

QTEST_MAIN(TestExamEndToEnd)
#include "tst_exam_e2e.moc"
