/*
 * Checks Autostart, which writes and removes a desktop entry under the autostart folder of
 * XDG_CONFIG_HOME that launches the given executable with --minimized. A temporary directory is
 * set as the config home for the whole class. Escaping of the Exec line is checked on its own
 * first. The switch is then checked against the file it leaves and the system validator. Last, two
 * failures must leave the switch off, with an error.
 */
#include "autostart.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace orvi;

class TestAutostart : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;

    // Returns the text after the first line that starts with Exec=, or an empty string if the file
    // cannot be opened or has no such line. It does no unescaping, so it compares directly with
    // execLine's output.
    static QString execOf(const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        for (const QByteArray &line : file.readAll().split('\n'))
            if (line.startsWith("Exec=")) return QString::fromUtf8(line.mid(5));
        return {};
    }

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        // Set before any Autostart call, because desktopEntryPath is expected to follow this
        // variable.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        QCOMPARE(Autostart::desktopEntryPath(), m_config.path() + "/autostart/orvi.desktop");
    }

    // The Exec line after both escapes of a desktop entry: quoting, then the string escape.
    void execLineEscapes_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/orvi"
                               << "\"/usr/bin/orvi\" --minimized";
        QTest::newRow("spaces") << "/home/an/My Apps/orvi"
                                << "\"/home/an/My Apps/orvi\" --minimized";
        // The expected strings are C++ literals. In the entry, a quote appears as two backslashes
        // and then the quote, a dollar or backtick gets two backslashes, a backslash becomes four,
        // and a percent sign becomes %%.
        QTest::newRow("quote") << "/opt/a\"b/orvi"
                               << "\"/opt/a\\\\\"b/orvi\" --minimized";
        QTest::newRow("dollar and backtick") << "/opt/$(x)`y`/orvi"
                                             << "\"/opt/\\\\$(x)\\\\`y\\\\`/orvi\" --minimized";
        QTest::newRow("backslash") << "/opt/a\\b/orvi"
                                   << "\"/opt/a\\\\\\\\b/orvi\" --minimized";
        QTest::newRow("percent") << "/opt/100%/orvi"
                                 << "\"/opt/100%%/orvi\" --minimized";
        // Non-ASCII letters and spaces pass through unchanged inside the quotes.
        QTest::newRow("vietnamese") << "/home/ân/Tải về/orvi"
                                    << "\"/home/ân/Tải về/orvi\" --minimized";
    }
    void execLineEscapes() {
        QFETCH(QString, executable);
        QFETCH(QString, exec);
        QCOMPARE(Autostart::execLine(executable), exec);
    }

    void switchWritesAndRemovesTheEntry() {
        // A path with spaces and quotes, so the written entry exercises the escaping.
        const QString exe = "/opt/My \"Orvi\"/orvi";
        Autostart autostart(nullptr, exe);
        QSignalSpy changed(&autostart, &Autostart::enabledChanged);
        QVERIFY(!autostart.isEnabled());
        autostart.setEnabled(true);
        QVERIFY(autostart.isEnabled());
        QVERIFY(autostart.error().isEmpty());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(execOf(Autostart::desktopEntryPath()), Autostart::execLine(exe));
        // What the desktop reads must be a valid entry.
        QProcess validate;
        validate.start("desktop-file-validate", {Autostart::desktopEntryPath()});
        QVERIFY2(validate.waitForFinished(10000), "desktop-file-validate is missing (run scripts/setup)");
        // Strict: the validator must exit with 0 and also print nothing, so warnings fail the test
        // too.
        QVERIFY2(validate.exitCode() == 0 && validate.readAll().isEmpty(), validate.readAll().constData());

        autostart.setEnabled(false);
        QVERIFY(!autostart.isEnabled());
        QVERIFY(!QFile::exists(Autostart::desktopEntryPath()));
        // Off again is no change and no error.
        autostart.setEnabled(false);
        // Two signals, from the real on and off; the repeated off added none.
        QCOMPARE(changed.count(), 2);
        QVERIFY(autostart.error().isEmpty());
    }

    void failureKeepsTheStateAndSaysWhy_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<bool>("blockFolder");
        // A plain file sits where the autostart folder goes, so the folder cannot be made. The
        // other row puts a line break in the executable path, which is expected to be refused.
        QTest::newRow("folder cannot be made") << "/usr/bin/orvi" << true;
        QTest::newRow("line break in the path") << "/opt/a\nb/orvi" << false;
    }
    void failureKeepsTheStateAndSaysWhy() {
        QFETCH(QString, executable);
        QFETCH(bool, blockFolder);
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        if (blockFolder) {
            // A file where the folder should be.
            QFile blocker(config.path() + "/autostart");
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        Autostart autostart(nullptr, executable);
        QSignalSpy changed(&autostart, &Autostart::enabledChanged);
        autostart.setEnabled(true);
        QVERIFY(!autostart.isEnabled());
        QCOMPARE(autostart.error(), QStringLiteral("Không đổi được chế độ khởi động cùng hệ thống."));
        // The failed switch still emits enabledChanged once, even though isEnabled ends false.
        QCOMPARE(changed.count(), 1);
        // Restores the class's config home for the tests after this one; the per-row directory is
        // removed when it goes out of scope.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    }
};

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
