#include "api.h"
#include "appearance.h"
#include "base_url.h"
#include "desktop_capture.h"
#include "fonts.h"
#include "keychain_store.h"
#include "qml_modules.h"
#include "settings_preferences.h"
#include "startup.h"
#include "theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>

#ifndef ORVI_DEFAULT_API_BASE
#define ORVI_DEFAULT_API_BASE "https://api.orvi.vn/v1"
#endif

using namespace orvi;

namespace {

// A refused base address stops start-up before anything could reach it.
int refuseBaseUrl(const QString &problem) {
    std::fprintf(stderr, "orvi: %s\n", qPrintable(problem));
    const QString platform = QGuiApplication::platformName();
    if (platform != u"offscreen" && platform != u"minimal")
        QMessageBox::critical(nullptr, QStringLiteral("Orvi"), problem);
    return 2;
}

// Measures start-up for the benchmark: prints the time to the first frame and quits.
void exitAfterFirstFrame(QQmlApplicationEngine &engine, const QElapsedTimer &clock, qint64 fontMs) {
    for (QObject *root : engine.rootObjects()) {
        if (auto *window = qobject_cast<QQuickWindow *>(root)) {
            QObject::connect(
                window, &QQuickWindow::frameSwapped, window,
                [&clock, fontMs] {
                    std::printf("first-frame-ms %lld fonts-ms %lld\n",
                                static_cast<long long>(clock.elapsed()), static_cast<long long>(fontMs));
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
    }
}

} // namespace

int main(int argc, char *argv[]) {
    QElapsedTimer clock;
    clock.start();

    // 1. The toolkit first: nothing below touches a platform service before it.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvi"));
    QApplication::setOrganizationName(QStringLiteral("Orvi"));
    const QStringList args = QApplication::arguments();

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
    waitAtMost(DesktopCapture::init(&api), kStartupWait);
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
    if (args.contains(u"--gallery"))
        engine.setInitialProperties(
            {{QStringLiteral("page"), QUrl(QStringLiteral("qrc:/qt/qml/Orvi/App/Gallery.qml"))}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Orvi/App/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    if (args.contains(u"--exit-after-first-frame")) exitAfterFirstFrame(engine, clock, fontMs);
    return QApplication::exec();
}
