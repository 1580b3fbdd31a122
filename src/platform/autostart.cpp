/*
 * Turns starting at login on or off: on Windows through the Run value helpers, elsewhere by
 * writing or deleting an XDG desktop entry whose Exec line execLine builds. setEnabled reads
 * isEnabled before and after the change and records a fixed error text on failure. It emits
 * enabledChanged when the state moved or the change failed, so a bound switch reads the real state
 * back.
 */
#include "autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#if defined(Q_OS_WIN)
#include "autostart_win.h"
#endif

namespace orvi {

namespace {
const QString kFailed = QStringLiteral("Không đổi được chế độ khởi động cùng hệ thống.");
#if defined(Q_OS_WIN)
const std::wstring kRunName = L"Orvi";
#endif
} // namespace

Autostart::Autostart(QObject *parent, QString executable)
    : QObject(parent),
      m_executable(executable.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(executable)) {}

QString Autostart::desktopEntryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/orvi.desktop");
}

// Example: for /opt/a$b%c the loop gives /opt/a\$b%%c, and the line "/opt/a\$b%%c" --minimized
// then has its backslash doubled to "/opt/a\\$b%%c" --minimized.
QString Autostart::execLine(const QString &executable) {
    // Inside double quotes, ", `, $ and \ take a backslash; a literal % is written %%. The whole
    // value is then escaped once more as a desktop entry string, which doubles each backslash.
    QString quoted;
    for (const QChar c : executable) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        if (c == u'%') quoted += u'%';
        quoted += c;
    }
    QString line = u'"' + quoted + QStringLiteral("\" --minimized");
    line.replace(u'\\', QStringLiteral("\\\\"));
    return line;
}

bool Autostart::isEnabled() const {
#if defined(Q_OS_WIN)
    return win::runValue(kRunName).has_value();
#else
    return QFileInfo::exists(desktopEntryPath());
#endif
}

void Autostart::setEnabled(bool on) {
    const bool before = isEnabled();
    bool ok = true;
#if defined(Q_OS_WIN)
    const std::wstring exe = QDir::toNativeSeparators(m_executable).toStdWString();
    ok = on ? win::setRunValue(kRunName, win::minimizedCommandLine(exe)) : win::removeRunValue(kRunName);
#else
    const QString path = desktopEntryPath();
    if (on && (m_executable.contains(u'\n') || m_executable.contains(u'\r'))) {
        // A desktop entry's Exec line cannot hold a line break.
        ok = false;
    } else if (on) {
        // Creates the autostart folder when the config directory has none yet.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        const QByteArray entry = QStringLiteral("[Desktop Entry]\n"
                                                "Type=Application\n"
                                                "Name=Orvi\n"
                                                "Comment=Dịch nhanh và ôn từ vựng tiếng Anh\n"
                                                "Exec=%1\n"
                                                "Icon=vn.orvi.Orvi\n"
                                                "Terminal=false\n"
                                                "X-GNOME-Autostart-enabled=true\n")
                                     .arg(execLine(m_executable))
                                     .toUtf8();
        // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
        // or short write leaves any earlier entry as it was.
        ok = file.open(QIODevice::WriteOnly) && file.write(entry) == entry.size() && file.commit();
    } else {
        // Removing an entry that is not there counts as success.
        ok = !QFileInfo::exists(path) || QFile::remove(path);
    }
#endif
    m_error = ok ? QString() : kFailed;
    // Emitting on failure too makes a switch bound to enabled fall back to the unchanged state.
    if (isEnabled() != before || !ok) emit enabledChanged();
}

} // namespace orvi
