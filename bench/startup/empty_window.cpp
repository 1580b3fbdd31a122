#include <QApplication>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>
#include <utility>

// Same start as the application (QApplication, one engine, first frame then exit), nothing else.
int main(int argc, char *argv[]) {
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Bench/Empty/EmptyWindow.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window) return 1;
    // Timed when the frame is swapped, as the application times itself; a later frame that is
    // swapped before the exit is reached is not counted.
    bool shown = false;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&clock, &shown] {
            if (std::exchange(shown, true)) return;
            const qint64 ms = clock.elapsed();
            QMetaObject::invokeMethod(
                qApp,
                [ms] {
                    std::printf("first-frame-ms %lld\n", static_cast<long long>(ms));
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    return QApplication::exec();
}
