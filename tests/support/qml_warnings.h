#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QtGlobal>

namespace orvi::test {

// Records every warning that a QML or JavaScript file raises (binding loops, missing properties,
// type errors) while it is installed, so that the test showing the view can fail on it. Other
// messages pass through untouched.
class QmlWarnings {
public:
    QmlWarnings() {
        recorded().clear();
        m_previous = qInstallMessageHandler(&QmlWarnings::handle);
        previous() = m_previous;
    }
    ~QmlWarnings() {
        qInstallMessageHandler(m_previous);
        previous() = nullptr;
    }
    QmlWarnings(const QmlWarnings &) = delete;
    QmlWarnings &operator=(const QmlWarnings &) = delete;

    static const QStringList &messages() { return recorded(); }
    static void clear() { recorded().clear(); }

    // Fails the running test when a view warned; call it before the view goes away.
    static void check(const char *file, int line) {
        if (recorded().isEmpty()) return;
        const QString text = QStringLiteral("QML warnings:\n") + recorded().join(u'\n');
        recorded().clear();
        QTest::qFail(qPrintable(text), file, line);
    }

    // Known noise of the platform plugins, not of our views.
    static bool isKnownNoise(const QString &message) {
        static const QStringList known{
            QStringLiteral("does not support propagateSizeHints()"),
        };
        for (const QString &k : known)
            if (message.contains(k)) return true;
        return false;
    }

    static bool fromQml(const QMessageLogContext &context, const QString &message) {
        static const QRegularExpression located(QStringLiteral(R"(\.(qml|js|mjs):\d+)"));
        const QString file = QString::fromUtf8(context.file ? context.file : "");
        return file.endsWith(u".qml") || file.endsWith(u".js") || file.endsWith(u".mjs") ||
               located.match(message).hasMatch();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (type != QtDebugMsg && type != QtInfoMsg && fromQml(context, message) && !isKnownNoise(message))
            recorded().append(message);
        if (QtMessageHandler p = previous()) p(type, context, message);
    }
    static QStringList &recorded() {
        static QStringList list;
        return list;
    }
    static QtMessageHandler &previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }

    QtMessageHandler m_previous = nullptr;
};

} // namespace orvi::test
