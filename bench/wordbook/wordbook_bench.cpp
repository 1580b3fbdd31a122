// Measures what the wordbook costs per keystroke and per frame, with the software renderer:
//  - filtering 200 words as a query is typed and erased: the state and its list model alone,
//    and with the list view's work of the frame that follows each keystroke;
//  - scrolling the 200-word list from top to bottom and back, and a confetti burst over the wide
//    wordbook: per frame, the time from the end of the animation step to the frame being swapped
//    (polish, sync, render), and the interval between frames.
#include "api_fixture.h"
#include "confetti_painter.h"
#include "fonts.h"
#include "qml_modules.h"
#include "text_to_speech_fake.h"
#include "wordbook_screen_state.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace orvi;

namespace {

QByteArray words(int count) {
    static const char *stems[] = {"apple",  "bridge", "cloud",    "dawn",   "ember",  "forest",
                                  "garden", "harbor", "island",   "jungle", "kettle", "lantern",
                                  "meadow", "needle", "orbit",    "pepper", "quarry", "river",
                                  "saddle", "timber", "umbrella", "valley", "willow", "yonder"};
    static const char *meanings[] = {"quả táo",  "cây cầu",  "đám mây", "bình minh", "than hồng", "khu rừng",
                                     "khu vườn", "bến cảng", "hòn đảo", "rừng rậm",  "ấm đun",    "đèn lồng"};
    Json items = Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string term = std::string(stems[i % 24]) + (i >= 24 ? " " + std::to_string(i / 24) : "");
        items.push_back({{"id", std::to_string(i + 1)},
                         {"term", term},
                         {"ipa", "/" + term.substr(0, 4) + "/"},
                         {"meaningVi", std::string(meanings[i % 12]) + ", nghĩa thứ " + std::to_string(i)}});
    }
    return QByteArray::fromStdString(Json{{"items", items}}.dump());
}

// Waits in a real event loop: QTest's waits sleep between their turns, which would pace the frames.
void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
template <typename Object, typename Signal> void waitFor(Object *object, Signal signal, int timeoutMs) {
    QEventLoop loop;
    QObject::connect(object, signal, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Stats {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double at(double q) const {
        if (values.empty()) return 0;
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
    }
    void print(const char *name, const char *unit) const {
        std::printf("%-62s n %4zu  p50 %7.3f  p95 %7.3f  max %7.3f %s\n", name, values.size(), at(0.5),
                    at(0.95), at(1.0), unit);
    }
};

// The user-interface thread's processor time so far, in ns. The software renderer's loop runs on
// that thread: the animation step, the delegates, polish, sync and render all count.
qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Per frame, from the window's swaps: the interval between two swaps (what the learner sees) and
// the thread's processor time spent for it.
struct FrameClock {
    QElapsedTimer clock;
    qint64 lastSwap = -1;
    qint64 lastCpu = 0;
    bool recording = false;
    Stats busy, interval;
    QMetaObject::Connection connection;

    explicit FrameClock(QQuickWindow &window) {
        clock.start();
        connection = QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window,
            [this] {
                const qint64 now = clock.nsecsElapsed();
                const qint64 cpu = threadCpuNs();
                if (recording && lastSwap >= 0) {
                    interval.add(double(now - lastSwap) / 1e6);
                    busy.add(double(cpu - lastCpu) / 1e6);
                }
                lastSwap = now;
                lastCpu = cpu;
            },
            Qt::DirectConnection);
    }
    ~FrameClock() { QObject::disconnect(connection); }
    // From now: the next swap closes the first measured frame.
    void start() {
        busy.values.clear();
        interval.values.clear();
        lastSwap = clock.nsecsElapsed();
        lastCpu = threadCpuNs();
        recording = true;
    }
    void stop() { recording = false; }
    void print(const std::string &name) const {
        interval.print((name + ": frame interval").c_str(), "ms");
        busy.print((name + ": thread time per frame").c_str(), "ms");
    }
};

struct Bench : test::ApiFixture {
    FakeTextToSpeech::Installed speech;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    Bench() {
        server.onJson("GET", "/vocab", 200, words(200));
        server.onJson("GET", "/dictionary/lookup", 200, R"({"word":"w","entry":{}})");
        Api::setInstance(&api);
        prepareQmlEngine(engine);
    }
    ~Bench() {
        root.reset();
        Api::setInstance(nullptr);
    }
    bool show(int width, int height) {
        QQmlComponent component(&engine);
        component.setData(R"(import QtQuick
import Orvi.Ui
import Orvi.Screens
Item {
    WordbookScreen { objectName: "screen"; anchors.fill: parent }
    ConfettiBurst { objectName: "burst"; anchors.fill: parent }
})",
                          QUrl(QStringLiteral("qrc:/bench/WordbookBench.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return false;
        }
        root->setParentItem(window.contentItem());
        window.resize(width, height);
        root->setSize(QSizeF(width, height));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) return false;
        return QTest::qWaitFor([&] { return state() && !state()->loading() && state()->itemCount() == 200; },
                               20000);
    }
    void resize(int width, int height) {
        window.resize(width, height);
        root->setSize(QSizeF(width, height));
        spin(300);
    }
    WordbookScreenState *shownState() const { return state(); }
    WordbookScreenState *state() const {
        auto *screen = root->findChild<QQuickItem *>("screen");
        return screen ? screen->property("wordbook").value<WordbookScreenState *>() : nullptr;
    }
    template <typename T = QQuickItem> T *find(const char *name) const {
        return root->findChild<T *>(QString::fromLatin1(name));
    }
};

// Typed, then erased: each prefix once on the way in and once on the way out.
QStringList keystrokes() {
    QStringList queries;
    for (const QString &word :
         {QStringLiteral("lantern"), QStringLiteral("nghĩa thứ 1"), QStringLiteral("e")}) {
        for (int i = 1; i <= word.size(); ++i)
            queries << word.left(i);
        for (int i = word.size() - 1; i >= 0; --i)
            queries << word.left(i);
    }
    return queries;
}

void filtering(Bench &b) {
    // The state and its model on their own, with no view listening.
    WordbookScreenState own;
    QTest::qWaitFor([&] { return own.itemCount() == 200; }, 20000);
    WordbookScreenState *state = &own;
    Stats alone;
    QElapsedTimer t;
    for (int round = 0; round < 20; ++round)
        for (const QString &q : keystrokes()) {
            t.start();
            state->setQuery(q);
            alone.add(double(t.nsecsElapsed()) / 1e3);
        }
    alone.print("filter keystroke: state + model", "us");

    // On screen: the keystroke and everything up to the frame that shows it.
    WordbookScreenState *shown = b.shownState();
    FrameClock frames(b.window);
    Stats withView;
    for (int round = 0; round < 3; ++round)
        for (const QString &q : keystrokes()) {
            spin(30);
            frames.start();
            shown->setQuery(q);
            waitFor(&b.window, &QQuickWindow::frameSwapped, 2000);
            frames.stop();
            if (!frames.busy.values.empty()) withView.add(frames.busy.values.back());
        }
    withView.print("filter keystroke on screen, to its frame", "ms");
}

// With the pointer resting over the list the cards passing under it lift and settle, as they do
// for a learner scrolling with the wheel; away from it (on the header) none does.
void scrolling(Bench &b, const std::string &name, bool pointerOverList) {
    auto *list = b.find<QQuickItem>("wordList");
    if (!list) return;
    const QPointF at = pointerOverList ? list->mapToScene(QPointF(list->width() / 2, list->height() / 2))
                                       : QPointF(b.window.width() / 2.0, 30);
    QTest::mouseMove(&b.window, at.toPoint());
    spin(300);
    const qreal end = list->property("contentHeight").toReal() - list->height();
    FrameClock frames(b.window);
    QPropertyAnimation down(list, "contentY");
    down.setStartValue(list->property("originY").toReal() - list->property("topMargin").toReal());
    down.setEndValue(end);
    down.setDuration(3000);
    frames.start();
    down.start();
    waitFor(&down, &QAbstractAnimation::finished, 10000);
    QPropertyAnimation up(list, "contentY");
    up.setStartValue(end);
    up.setEndValue(0);
    up.setDuration(3000);
    up.start();
    waitFor(&up, &QAbstractAnimation::finished, 10000);
    frames.stop();
    frames.print(name + (pointerOverList ? ", pointer over the list" : ", pointer away"));
}

void confetti(Bench &b) {
    auto *burst = b.find<ConfettiPainter>("burst");
    FrameClock frames(b.window);
    frames.start();
    for (int i = 0; i < 3; ++i) {
        burst->setFire(false);
        burst->setFire(true);
        waitFor(burst, &ConfettiPainter::runningChanged, 1000); // starts
        waitFor(burst, &ConfettiPainter::runningChanged, 5000); // ends
    }
    frames.stop();
    frames.print("confetti over the wide wordbook");
}

} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    loadFonts();
    std::printf("platform %s, backend %s, 200 words\n", qPrintable(QGuiApplication::platformName()),
                qgetenv("QT_QUICK_BACKEND").constData());

    Bench b;
    if (!b.show(500, 800)) return 1;
    filtering(b);
    b.state()->setQuery(QString());
    spin(300);
    scrolling(b, "scroll 500x800", false);
    scrolling(b, "scroll 500x800", true);
    b.resize(1280, 800);
    scrolling(b, "scroll 1280x800", false);
    scrolling(b, "scroll 1280x800", true);
    confetti(b);
    return 0;
}
