/*
 * Tests SingleInstance, which makes one process per key the primary and lets later starts pass
 * their arguments to it. The test executable doubles as the child process: main sends it to
 * child() when the first argument is "start" or "silent". The child prints its role on stdout,
 * where runStart and the tests read it. initTestCase points XDG_RUNTIME_DIR at a temporary
 * directory so lock files and sockets stay apart from any real ones, and freshKey gives each test
 * its own key. The cases cover key derivation, hand-over of arguments, taking over from a killed
 * primary, a hung or stopped primary settled through a chooser callback, and a peer that sends
 * junk.
 */
#include "single_instance.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>

using namespace orvi;

namespace {
// Run as a child: "start KEY ARGS..." tries to start and prints its role, then, as the primary,
// waits to be killed.
int child(const QStringList &args) {
    // Arguments are [program, mode, key, rest...]; the rest is what gets handed over to a primary.
    SingleInstance instance(args.value(2));
    const bool primary = instance.start(args.mid(3)) == SingleInstance::Role::Primary;
    std::printf("%s\n", primary ? "primary" : "handed-over");
    std::fflush(stdout);
    // The "silent" mode reports primary and then stops serving, which gives the tests a holder
    // that never answers.
    if (primary && args.value(1) == u"silent") {
        // Holds the lock and listens, but never turns to its event loop: hung.
        QThread::sleep(120);
        return 0;
    }
    // A primary runs its event loop so it can answer hand-overs until it is killed; a start that
    // handed over exits with 0.
    return primary ? QCoreApplication::exec() : 0;
}
} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
    QTemporaryDir m_runtime;
    // Grows with each freshKey call, so no two keys in one run coincide.
    int m_serial = 0;

    // Derives keys the same way the product does, with a fixed user, the serial in the display
    // slot and the test's runtime directory as home.
    QString freshKey() { return SingleInstance::keyFor("u", QString::number(++m_serial), m_runtime.path()); }

    // Starts a child and gives the role it reports; a child that became the primary is ended.
    QString runStart(const QString &key, const QStringList &args) {
        // Waits up to 15 s for either a line of output or an exit, then kills a child still
        // running, which is one that became the primary. An empty string means the child printed
        // nothing.
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), QStringList{"start", key} + args);
        // The hand-over waits on our event loop to answer, so the loop must run meanwhile.
        QTest::qWaitFor([&] { return p.canReadLine() || p.state() == QProcess::NotRunning; }, 15000);
        const QString role = QString::fromUtf8(p.readLine()).trimmed();
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
        return role;
    }

private slots:
    // Must run before any SingleInstance is created, since the runtime directory decides where
    // locks and sockets go; child processes inherit it.
    void initTestCase() {
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
    }

    // The first row shows that a trailing slash on the home path does not make a new key.
    void keysSeparateSessions_data() {
        QTest::addColumn<QStringList>("a");
        QTest::addColumn<QStringList>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("same session") << QStringList{"ann", ":1", "/h/.config/Orvi"}
                                      << QStringList{"ann", ":1", "/h/.config/Orvi/"} << true;
        QTest::newRow("another user")
            << QStringList{"ann", ":1", "/h"} << QStringList{"bob", ":1", "/h"} << false;
        QTest::newRow("another display")
            << QStringList{"ann", ":1", "/h"} << QStringList{"ann", ":2", "/h"} << false;
        QTest::newRow("another home")
            << QStringList{"ann", ":1", "/h"} << QStringList{"ann", ":1", "/g"} << false;
        // Parts are kept apart, so shifting text between them gives another key.
        QTest::newRow("parts shifted")
            << QStringList{"ann", ":1x", "/h"} << QStringList{"ann", ":1", "x/h"} << false;
    }
    void keysSeparateSessions() {
        QFETCH(QStringList, a);
        QFETCH(QStringList, b);
        QFETCH(bool, same);
        QCOMPARE(SingleInstance::keyFor(a[0], a[1], a[2]) == SingleInstance::keyFor(b[0], b[1], b[2]), same);
    }

    // An in-process primary receives a child's two arguments, one of them non-ASCII, unchanged
    // through the activated signal. The signal may already have fired while runStart pumped
    // events, hence the count check before waiting.
    void secondStartHandsOverItsArguments() {
        const QString key = freshKey();
        SingleInstance first(key);
        QCOMPARE(first.start({}), SingleInstance::Role::Primary);
        QSignalSpy activated(&first, &SingleInstance::activated);
        QCOMPARE(runStart(key, {"--minimized", "ảnh"}), QStringLiteral("handed-over"));
        QVERIFY(activated.count() == 1 || activated.wait(2000));
        QCOMPARE(activated.at(0).at(0).toStringList(), (QStringList{"--minimized", "ảnh"}));
        // Another session's start runs on its own.
        QCOMPARE(runStart(freshKey(), {}), QStringLiteral("primary"));
    }

    // SIGKILL gives the holder no chance to clean up. A new start must still become the primary
    // and then serve the next hand-over itself.
    void crashedHolderIsReplaced() {
        const QString key = freshKey();
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(), QStringList{"start", key});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("primary"));
        ::kill(pid_t(holder.processId()), SIGKILL);
        QVERIFY(holder.waitForFinished(5000));
        // Its lock file and socket are left behind; a new start takes over both.
        SingleInstance next(key);
        QCOMPARE(next.start({}), SingleInstance::Role::Primary);
        QSignalSpy activated(&next, &SingleInstance::activated);
        QCOMPARE(runStart(key, {"again"}), QStringLiteral("handed-over"));
        QVERIFY(activated.count() == 1 || activated.wait(2000));
    }

    void silentHolderIsAskedAbout() {
        using Choice = SingleInstance::SilentChoice;
        // The default answer wait is 3 s; the tests shorten it so that a silent holder is detected
        // quickly.
        QCOMPARE(SingleInstance(freshKey()).answerWait(), std::chrono::milliseconds(3000));
        const QString key = freshKey();
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(), QStringList{"silent", key});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("primary"));

        SingleInstance next(key);
        next.setAnswerWait(std::chrono::milliseconds(400));
        // The holder keeps the lock but never answers within 400 ms, so start reports Silent and
        // the pid of the process in the way.
        QCOMPARE(next.start({}), SingleInstance::Role::Silent);
        QCOMPARE(next.holderPid(), holder.processId());
        // Leaving starts nothing.
        int asked = 0;
        // The comma operator counts the call and then returns Leave. Leaving means the new start
        // hands over and the holder keeps running.
        QCOMPARE(next.settle({}, [&] { return ++asked, Choice::Leave; }), SingleInstance::Role::HandedOver);
        QCOMPARE(asked, 1);
        QCOMPARE(holder.state(), QProcess::Running);
        // Waiting asks again after another wait; quitting it takes its place.
        asked = 0;
        // The first call asks to wait, so a second round follows; QuitIt on that round ends the
        // holder, and this instance becomes the primary that later starts hand over to.
        QCOMPARE(next.settle({}, [&] { return ++asked == 1 ? Choice::Wait : Choice::QuitIt; }),
                 SingleInstance::Role::Primary);
        QCOMPARE(asked, 2);
        QVERIFY(holder.waitForFinished(5000));
        QSignalSpy activated(&next, &SingleInstance::activated);
        QCOMPARE(runStart(key, {"again"}), QStringLiteral("handed-over"));
        QVERIFY(activated.count() == 1 || activated.wait(2000));
    }

    void stoppedHolderCanBeEnded() {
        const QString key = freshKey();
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(), QStringList{"start", key});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("primary"));
        ::kill(pid_t(holder.processId()), SIGSTOP);
        SingleInstance next(key);
        next.setAnswerWait(std::chrono::milliseconds(300));
        QCOMPARE(next.settle({}, [] { return SingleInstance::SilentChoice::QuitIt; }),
                 SingleInstance::Role::Primary);
        QVERIFY(holder.waitForFinished(5000));
    }

    void strangerOnTheSocketChangesNothing() {
        const QString key = freshKey();
        SingleInstance first(key);
        QCOMPARE(first.start({}), SingleInstance::Role::Primary);
        QSignalSpy activated(&first, &SingleInstance::activated);
        // A peer that sends a flood without a line end is cut off, not read into memory.
        QLocalSocket peer;
        peer.connectToServer(m_runtime.path() + "/" + key + ".socket");
        QVERIFY(peer.waitForConnected(2000));
        peer.write(QByteArray(200 * 1024, 'x'));
        QVERIFY(QTest::qWaitFor([&] { return peer.state() == QLocalSocket::UnconnectedState; }, 5000));
        QCOMPARE(activated.count(), 0);
        QCOMPARE(runStart(key, {}), QStringLiteral("handed-over"));
    }
};

int main(int argc, char **argv) {
    // The application object must exist before either the child path or the tests run, which is
    // why main is written by hand instead of using QTEST_MAIN.
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == u"start" || app.arguments().value(1) == u"silent")
        return child(app.arguments());
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_single_instance.moc"
