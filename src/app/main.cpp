#include "api.h"
#include "appearance.h"
#include "base_url.h"
#include "bounded_wait.h"
#include "capture_popup_slot.h"
#include "desktop_capture.h"
#include "desktop_platform.h"
#include "fonts.h"
#include "keychain_store.h"
#include "qml_modules.h"
#include "root_shell_state.h"
#include "settings_preferences.h"
#include "single_instance.h"
#include "single_instance_prompt.h"
#include "startup.h"
#include "theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <atomic>
#include <cstdio>
#include <memory>

#ifndef ORVI_DEFAULT_API_BASE
#define ORVI_DEFAULT_API_BASE "https://api.orvi.vn/v1"
#endif

using namespace orvi;

namespace {

// Qt's own messages (a media back end that cannot connect, a portal that is missing) mean nothing
// to a learner, and the application keeps no log: they are dropped. A fatal one is still said,
// as Qt ends the process after it.
void dropQtMessages(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtFatalMsg) std::fprintf(stderr, "orvi: %s\n", qPrintable(message));
}

// A refused base address stops start-up before anything could reach it.
int refuseBaseUrl(const QString &problem) {
    std::fprintf(stderr, "orvi: %s\n", qPrintable(problem));
    const QString platform = QGuiApplication::platformName();
    if (platform != u"offscreen" && platform != u"minimal")
        QMessageBox::critical(nullptr, QStringLiteral("Orvi"), problem);
    return 2;
}

// The root shell's state inside the window's items, when the page is the root shell.
RootShellState *findShell(QQuickItem *item) {
    if (auto *shell = item->findChild<RootShellState *>(QString(), Qt::FindDirectChildrenOnly)) return shell;
    for (QQuickItem *child : item->childItems())
        if (RootShellState *shell = findShell(child)) return shell;
    return nullptr;
}

// Measures start-up for the benchmark: prints the time to the first frame of the view that
// start-up settles on (the sign-in view or the main window, never the loading page) and quits.
void exitAfterFirstFrame(QQmlApplicationEngine &engine, const QElapsedTimer &clock, qint64 fontMs) {
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window) return;
    RootShellState *shell = findShell(window->contentItem());
    // Loading, then settled, then a frame synchronised after settling, then that frame on screen.
    // The render thread may still be drawing an older frame when the state settles: only a frame
    // whose scene was taken after it counts.
    enum Stage { Loading, Settled, Synchronised, Shown };
    auto stage = std::make_shared<std::atomic<int>>(shell && shell->loading() ? Loading : Settled);
    if (shell && shell->loading())
        QObject::connect(shell, &RootShellState::changed, window, [shell, stage, window] {
            int loading = Loading;
            if (!shell->loading() && stage->compare_exchange_strong(loading, Settled)) window->update();
        });
    QObject::connect(
        window, &QQuickWindow::afterSynchronizing, window,
        [stage] {
            int settled = Settled;
            stage->compare_exchange_strong(settled, Synchronised);
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&clock, fontMs, stage, shell = QPointer(shell)] {
            int synchronised = Synchronised;
            if (!stage->compare_exchange_strong(synchronised, Shown)) return;
            const qint64 ms = clock.elapsed();
            QMetaObject::invokeMethod(
                qApp,
                [ms, fontMs, shell] {
                    const char *view = !shell ? "page" : shell->loggedIn() ? "main" : "sign-in";
                    std::printf("first-frame-ms %lld fonts-ms %lld view %s\n", static_cast<long long>(ms),
                                static_cast<long long>(fontMs), view);
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

} // namespace

int main(int argc, char *argv[]) {
    QElapsedTimer clock;
    clock.start();
    // Before the toolkit starts, which already has things to say. Runs that report what the
    // capture does to the end-to-end tests keep everything on the terminal.
    if (!qEnvironmentVariableIsSet("ORVI_CAPTURE_REPORT")) qInstallMessageHandler(dropQtMessages);

    // 1. The toolkit first: nothing below touches a platform service before it.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvi"));
    QApplication::setOrganizationName(QStringLiteral("Orvi"));
    const QStringList args = QApplication::arguments();
    useApplicationLocale();

    // A second start brings the running one forward and leaves, before it touches the keyring,
    // the hot keys or the tray.
    // One that lives but does not answer (stopped, or hung) is waited for 3 s at most; then the
    // learner chooses to wait or to end it, and a second copy never starts beside it.
    SingleInstance instance(SingleInstance::currentKey());
    if (!args.contains(u"--exit-after-first-frame") &&
        instance.settle(args.mid(1), askAboutSilentInstance) == SingleInstance::Role::HandedOver)
        return 0;

    // 2. Views that fail to build are replaced by the error card (SafeLoader).
    // 3. Edge-to-edge system bars only matter on phones.

    // 4. The one client.
    const QString baseUrl =
        chooseBaseUrl(args, qEnvironmentVariable("ORVI_API_BASE"), QStringLiteral(ORVI_DEFAULT_API_BASE));
    if (const auto problem = baseUrlProblem(baseUrl)) return refuseBaseUrl(*problem);
    KeychainStore secureStore;
    SettingsPreferences preferences;
    Api api(baseUrl, &secureStore, &preferences);
    Api::setInstance(&api);

    // 5 and 6. Bounded waits; a late finish still registers hot keys and the tray.
    // The window comes in step 7; window calls before it have nothing to act on.
    DesktopPlatform desktop;
    DesktopCapture capture(desktop.services());
    DesktopCapture::setInstance(&capture);
    capture.setPreferences(&preferences); // the hot keys the learner chose on this desktop
    capturePopup().setCloseAction([&capture] { capture.dismiss(); });
    waitAtMost(capture.init(&api), kStartupWait);
    QObject::connect(&instance, &SingleInstance::activated, &capture,
                     [&capture](const QStringList &arguments) {
                         if (!arguments.contains(u"--minimized")) detach(capture.showWindow());
                     });
    waitAtMost(platformStartupHook(), kStartupWait);

    // 7. The root view.
    QElapsedTimer fontClock;
    fontClock.start();
    loadFonts();
    const qint64 fontMs = fontClock.elapsed();
    // The look follows the system live: dark or light, reduced motion, text scale.
    Theme *theme = Theme::instance();
    const std::unique_ptr<SystemAppearance> appearance = makeSystemAppearance();
    auto follow = [theme, &appearance](bool animate) {
        const AppearanceValues v = appearance->current();
        theme->setReducedMotion(v.reducedMotion.value_or(false));
        theme->setSystemTextScale(v.textScale.value_or(1.0));
        theme->setDark(v.dark.value_or(false), animate);
        QFont font = QGuiApplication::font();
        font.setPixelSize(int(14 * theme->textScale() + 0.5));
        QGuiApplication::setFont(font);
    };
    follow(false);
    QObject::connect(appearance.get(), &SystemAppearance::changed, theme, [follow] { follow(true); });

    QQmlApplicationEngine engine;
    prepareQmlEngine(engine);
    QVariantMap initial;
    if (args.contains(u"--gallery"))
        initial.insert(QStringLiteral("page"), QUrl(QStringLiteral("qrc:/qt/qml/Orvi/App/Gallery.qml")));
    // Started at login: only the tray icon, with the hot keys live. Without a tray the window
    // shows, so the application is never invisible.
    if (args.contains(u"--minimized") && QSystemTrayIcon::isSystemTrayAvailable())
        initial.insert(QStringLiteral("visible"), false);
    engine.setInitialProperties(initial);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Orvi/App/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    desktop.attachWindow(qobject_cast<QWindow *>(engine.rootObjects().constFirst()));
    if (args.contains(u"--exit-after-first-frame")) exitAfterFirstFrame(engine, clock, fontMs);
    return QApplication::exec();
}
