// Measures what the wordbook costs per keystroke and per frame, with the software renderer:
//  - filtering 200 words as a query is typed and erased: the state and its list model alone,
//    and with the list view's work of the frame that follows each keystroke;
//  - scrolling the 200-word list from top to bottom and back, and a confetti burst over the wide
//    wordbook: per frame, the time from the end of the animation step to the frame being swapped
//    (polish, sync, render), and the interval between frames.
// With --words (a list, 200,2000,20000 when given no value) it compares wordbooks of those sizes
// served in pages of 500, each measured in a process of its own so that their memory stays
// apart: the screen made (what Ctrl+2 does the first time) to its first rows and to its last page,
// a keystroke of the search to its frame, a scroll's frames, and the memory the screen holds.
#include "api_fixture.h"
#include "confetti_painter.h"
#include "fonts.h"
#include "qml_modules.h"
#include "text_to_speech_fake.h"
#include "wordbook_screen_state.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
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

// The same words as pages of the service: newest first, `next` the last id of each page.
void servePages(test::FakeServer &server, int count, int pageSize = 500) {
    const Json all = Json::parse(words(count).toStdString())["items"];
    for (int from = 0; from < count || from == 0; from += pageSize) {
        Json items = Json::array();
        for (int i = from; i < std::min(count, from + pageSize); ++i)
            items.push_back(all[size_t(i)]);
        Json answer = {{"items", items}, {"total", count}};
        if (from + pageSize < count) answer["next"] = all[size_t(from + pageSize - 1)]["id"];
        const QByteArray path =
            from == 0 ? QByteArray("/vocab?limit=500")
                      : "/vocab?limit=500&before=" +
                            QByteArray::fromStdString(all[size_t(from - 1)]["id"].get<std::string>());
        server.onJson("GET", path, 200, QByteArray::fromStdString(answer.dump()));
        if (count == 0) break;
    }
}

// Resident memory of this process, in MB.
double rssMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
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

// One wordbook of `count` words, measured from the moment its screen is made.
int measureSize(int count) {
    test::ApiFixture f;
    FakeTextToSpeech::Installed speech;
    servePages(f.server, count);
    f.server.onJson("GET", "/dictionary/lookup", 200, R"({"word":"w","entry":{}})");
    Api::setInstance(&f.api);
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQuickWindow window;
    window.resize(500, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    spin(300);
    const double rssBefore = rssMb();

    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Orvi.Screens\nWordbookScreen { objectName: \"screen\" }\n",
                      QUrl(QStringLiteral("qrc:/bench/WordbookSized.qml")));
    QElapsedTimer made;
    made.start();
    std::unique_ptr<QQuickItem> screen(qobject_cast<QQuickItem *>(component.create()));
    if (!screen) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    screen->setParentItem(window.contentItem());
    screen->setSize(QSizeF(500, 800));
    auto *state = screen->property("wordbook").value<WordbookScreenState *>();
    auto *list = screen->findChild<QQuickItem *>(QStringLiteral("wordList"));
    // The first rows: the frame swapped once the list holds rows.
    double firstRows = -1, lastPage = -1;
    QMetaObject::Connection swaps = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        const double ms = double(made.nsecsElapsed()) / 1e6;
        if (firstRows < 0 && list && list->property("count").toInt() > 0) firstRows = ms;
        if (lastPage < 0 && state && !state->loadingMore() && state->itemCount() == count && firstRows >= 0)
            lastPage = ms;
    });
    QElapsedTimer limit;
    limit.start();
    while ((firstRows < 0 || lastPage < 0) && limit.elapsed() < 120000) {
        window.update();
        spin(5);
    }
    QObject::disconnect(swaps);
    if (lastPage < 0) {
        std::fprintf(stderr, "%d words: the list did not load (%d rows)\n", count,
                     state ? state->itemCount() : -1);
        return 1;
    }
    spin(300);

    // A keystroke of the search to the frame that shows it, wall time, the way a learner waits.
    Stats keys;
    QElapsedTimer t;
    for (int round = 0; round < 2; ++round)
        for (const QString &q : keystrokes()) {
            spin(30);
            t.start();
            state->setQuery(q);
            waitFor(&window, &QQuickWindow::frameSwapped, 2000);
            keys.add(double(t.nsecsElapsed()) / 1e6);
        }
    state->setQuery(QString());
    spin(300);

    // The same distance at every size: 6,000 px down and back, pointer away from the cards.
    QTest::mouseMove(&window, QPoint(250, 30));
    FrameClock frames(window);
    const qreal end = std::min<qreal>(6000, list->property("contentHeight").toReal() - list->height());
    QPropertyAnimation down(list, "contentY");
    down.setStartValue(0);
    down.setEndValue(end);
    down.setDuration(2000);
    frames.start();
    down.start();
    waitFor(&down, &QAbstractAnimation::finished, 10000);
    QPropertyAnimation up(list, "contentY");
    up.setStartValue(end);
    up.setEndValue(0);
    up.setDuration(2000);
    up.start();
    waitFor(&up, &QAbstractAnimation::finished, 10000);
    frames.stop();
    const double rssAfter = rssMb();

    std::printf("RESULT %d %.1f %.1f %.2f %.2f %.2f %.2f %.1f %.1f\n", count, firstRows, lastPage,
                keys.at(0.5), keys.at(0.95), frames.busy.at(0.5), frames.busy.at(0.95), rssAfter,
                rssAfter - rssBefore);
    std::fflush(stdout);
    screen.reset();
    Api::setInstance(nullptr);
    return 0;
}

struct SizeResult {
    int words = 0;
    double firstRows = 0, lastPage = 0, key50 = 0, key95 = 0, scroll50 = 0, scroll95 = 0, rss = 0,
           rssScreen = 0;
};

// Every size in a process of its own; the table and the goals, as ratios within this run.
int compareSizes(const QString &program, const QList<int> &sizes) {
    std::printf("wordbook sizes, pages of 500, software renderer, 500x800\n");
    std::printf("%8s %14s %14s %10s %10s %11s %11s %9s %12s\n", "words", "first rows ms", "last page ms",
                "key p50", "key p95", "scroll p50", "scroll p95", "RSS MB", "screen MB");
    QList<SizeResult> results;
    for (int size : sizes) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(program, {QStringLiteral("--measure"), QString::number(size)});
        if (!child.waitForFinished(300000) || child.exitCode() != 0) {
            std::printf("%8d failed\n", size);
            return 1;
        }
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            if (!line.startsWith("RESULT ")) continue;
            const QList<QByteArray> v = line.mid(7).split(' ');
            if (v.size() < 9) continue;
            SizeResult r{v[0].toInt(),    v[1].toDouble(), v[2].toDouble(), v[3].toDouble(), v[4].toDouble(),
                         v[5].toDouble(), v[6].toDouble(), v[7].toDouble(), v[8].toDouble()};
            results << r;
            std::printf("%8d %14.1f %14.1f %10.2f %10.2f %11.2f %11.2f %9.1f %12.1f\n", r.words, r.firstRows,
                        r.lastPage, r.key50, r.key95, r.scroll50, r.scroll95, r.rss, r.rssScreen);
        }
    }
    const auto at = [&](int words) -> const SizeResult * {
        for (const SizeResult &r : results)
            if (r.words == words) return &r;
        return nullptr;
    };
    const SizeResult *small = at(200), *large = at(20000);
    if (!small || !large) return 0;
    bool ok = true;
    const auto goal = [&ok](const char *what, double value, double bound, const char *unit) {
        const bool met = value <= bound;
        ok = ok && met;
        std::printf("  %-52s %8.2f %-3s (goal at most %.2f)  %s\n", what, value, unit, bound,
                    met ? "met" : "MISSED");
    };
    std::printf("goals, 20000 words against 200:\n");
    goal("first rows, ratio", large->firstRows / small->firstRows, 1.2, "x");
    goal("keystroke to frame p95", large->key95, 16, "ms");
    goal("keystroke to frame p95, ratio", large->key95 / small->key95, 1.5, "x");
    goal("RSS above the 200-word run", large->rss - small->rss, 40, "MB");
    return ok ? 0 : 2;
}

} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    loadFonts();
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--measure")); i > 0 && i + 1 < args.size())
        return measureSize(args[i + 1].toInt());
    if (const qsizetype i = args.indexOf(QStringLiteral("--words")); i > 0) {
        QList<int> sizes;
        const QString list = i + 1 < args.size() ? args[i + 1] : QString();
        for (const QString &n : list.split(u',', Qt::SkipEmptyParts))
            if (n.toInt() > 0) sizes << n.toInt();
        if (sizes.isEmpty()) sizes = {200, 2000, 20000};
        return compareSizes(app.applicationFilePath(), sizes);
    }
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
