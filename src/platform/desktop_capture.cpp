#include "desktop_capture.h"

#include "api.h"
#include "bounded_wait.h"
#include "clipboard_reader.h"
#include "hot_key_service.h"
#include "orvi_tray.h"
#include "region_capturer.h"
#include "window_manager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <cstdio>

namespace orvi {

namespace {
DesktopCapture *g_instance = nullptr;

const QString kClipboardEmpty =
    QStringLiteral("Clipboard trống. Hãy copy (Ctrl+C) đoạn cần dịch rồi nhấn Ctrl+Shift+T.");
const QString kTranslateFailed = QStringLiteral("Dịch thất bại. Kiểm tra máy chủ/đăng nhập.");
const QString kScreenFailed = QStringLiteral("Không chụp/OCR được màn hình.");
const QString kNothingRead = QStringLiteral("(không nhận diện được văn bản)");
const QString kClipboard = QStringLiteral("clipboard");
const QString kScreen = QStringLiteral("screen");

// A field of an answer as text: strings as they are, other values as JSON, none when missing.
std::optional<QString> fieldText(const Json &answer, const char *key) {
    if (!answer.is_object()) return std::nullopt;
    const auto it = answer.find(key);
    if (it == answer.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

CaptureResult failure(const QString &kind, const QString &error, QString source = {}) {
    return {std::move(source), QString(), std::nullopt, false, kind, error};
}

using Clock = std::chrono::steady_clock;
} // namespace

DesktopCapture::DesktopCapture(Services services, CapturePopupSlot *popup, QObject *parent)
    : QObject(parent), m_services(services), m_popup(popup), m_tempDir(QDir::tempPath()),
      m_epochMs([] { return QDateTime::currentMSecsSinceEpoch(); }) {
    // For the end-to-end test, which sees the application only from outside.
    if (qEnvironmentVariableIsSet("ORVI_CAPTURE_REPORT"))
        connect(this, &DesktopCapture::changed, this, [this] {
            const Json line{{"clipboardKeyOk", m_clipboardKeyOk},
                            {"screenKeyOk", m_screenKeyOk},
                            {"hotKeysOk", m_hotKeysOk},
                            {"trayOk", m_trayOk},
                            {"lastError", lastError().toStdString()}};
            std::printf("capture-diagnostics %s\n", line.dump().c_str());
            std::fflush(stdout);
        });
}

DesktopCapture::~DesktopCapture() {
    if (g_instance == this) g_instance = nullptr;
}

DesktopCapture *DesktopCapture::instance() {
    return g_instance;
}

void DesktopCapture::setInstance(DesktopCapture *capture) {
    g_instance = capture;
}

bool DesktopCapture::looksLikeWord(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    for (QChar c : t)
        if (c.isSpace()) return false;
    // Characters as the learner counts them: an accented letter or an emoji is one.
    return t.toUcs4().size() <= 40;
}

QString DesktopCapture::diagnostics() const {
    const auto mark = [](bool ok) { return ok ? QStringLiteral("✓") : QStringLiteral("✗"); };
    QString line = QStringLiteral("Tổ hợp: Ctrl+Shift+T / Ctrl+Shift+S · T: %1 · S: %2 · Khay: %3")
                       .arg(mark(m_clipboardKeyOk), mark(m_screenKeyOk), mark(m_trayOk));
    if (m_lastError && !m_lastError->isEmpty()) line += QStringLiteral("\nLỗi gần nhất: ") + *m_lastError;
    return line;
}

QString DesktopCapture::capturePath() const {
    return m_tempDir + QStringLiteral("/ra_zididov_") + QString::number(m_epochMs()) + QStringLiteral(".png");
}

void DesktopCapture::setTrayOk(bool ok) {
    if (ok == m_trayOk) return;
    m_trayOk = ok;
    emit changed();
}

void DesktopCapture::setLastError(const QString &text) {
    if (m_lastError == text) return;
    m_lastError = text;
    emit changed();
}

void DesktopCapture::publish(CaptureResult result, CaptureTiming timing) {
    if (m_popup) m_popup->publish(std::move(result), timing);
}

QCoro::Task<> DesktopCapture::init(Api *api) {
    QPointer self(this);
    m_api = api;

    WindowManager *windowManager = m_services.windowManager;
    try {
        if (!windowManager) throw std::runtime_error("no window manager on this platform");
        co_await within(windowManager->waitUntilReady(), m_limits.windowManager);
    } catch (...) {
        if (self) setLastError(QStringLiteral("windowManager: ") + describeFailure(std::current_exception()));
    }
    if (!self) co_return;

    if (!m_tray) m_tray = std::make_unique<OrviTray>(this, m_services.tray, windowManager);
    co_await m_tray->setup();
    if (!self) co_return;

    try {
        if (m_services.hotKeys) co_await within(m_services.hotKeys->unregisterAll(), m_limits.unregister);
    } catch (...) {
    }
    if (!self) co_return;

    // Each handler its own statement: g++ 12 double-frees a lambda built inside a co_await.
    std::function<void()> onClipboardKey = [self] {
        if (self) self->translateClipboard();
    };
    std::function<void()> onScreenKey = [self] {
        if (self) self->translateScreen();
    };
    const bool clipboardKey = co_await tryRegister(u'T', std::move(onClipboardKey));
    if (!self) co_return;
    m_clipboardKeyOk = clipboardKey;
    emit changed();

    const bool screenKey = co_await tryRegister(u'S', std::move(onScreenKey));
    if (!self) co_return;
    m_screenKeyOk = screenKey;
    m_hotKeysOk = m_clipboardKeyOk || m_screenKeyOk;
    emit changed();
}

QCoro::Task<bool> DesktopCapture::tryRegister(QChar key, std::function<void()> action) {
    QPointer self(this);
    const HotKey hotKey{key == u'T' ? Qt::Key_T : Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier,
                        QUuid::createUuid()};
    try {
        if (!m_services.hotKeys) throw std::runtime_error("no hot-key service on this platform");
        co_await within(m_services.hotKeys->registerKey(hotKey, std::move(action)), m_limits.registerKey);
        co_return true;
    } catch (...) {
        if (self)
            setLastError(QStringLiteral("hotkey ") + key + QStringLiteral(": ") +
                         describeFailure(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<> DesktopCapture::translateClipboard() {
    Api *api = m_api;
    if (!api) co_return;
    QPointer self(this);
    const CaptureTiming timing{Clock::now()};
    std::optional<QString> clip;
    try {
        if (m_services.clipboard) clip = m_services.clipboard->text();
    } catch (...) {
        // An unreadable clipboard is an empty one to the learner.
    }
    const QString text = clip.value_or(QString()).trimmed();
    if (!text.isEmpty()) {
        co_await translateAndShow(api, text, timing);
        co_return;
    }
    publish(failure(kClipboard, kClipboardEmpty), timing);
    try {
        co_await surface();
    } catch (...) {
    }
}

QCoro::Task<> DesktopCapture::translateAndShow(Api *api, QString text, CaptureTiming timing) {
    QPointer self(this);
    const bool word = looksLikeWord(text);
    CaptureResult result;
    try {
        const auto sent = Clock::now();
        const Json answer =
            co_await api->translate(text, word ? QStringLiteral("word") : QStringLiteral("sentence"));
        timing.atService = Clock::now() - sent;
        result = {text,
                  fieldText(answer, "translation").value_or(QString()),
                  fieldText(answer, "ipa"),
                  word,
                  kClipboard,
                  std::nullopt};
    } catch (...) {
        result = failure(kClipboard, kTranslateFailed, text);
    }
    if (!self) co_return;
    publish(std::move(result), timing);
    try {
        co_await surface();
    } catch (...) {
    }
}

QCoro::Task<> DesktopCapture::translateScreen() {
    Api *api = m_api;
    if (!api) co_return;
    QPointer self(this);
    QPointer<Api> client(api);
    const QString path = capturePath();
    bool failed = false;
    try {
        if (!m_services.capturer) throw std::runtime_error("no screen capturer on this platform");
        const bool captured = co_await m_services.capturer->captureTo(path);
        if (!self || !captured) co_return;
        QByteArray png;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) png = file.readAll();
        file.close();
        if (png.isEmpty()) co_return; // nothing selected
        if (!client) co_return;
        // The time the learner spent selecting is theirs, not ours: the clock starts here.
        CaptureTiming timing{Clock::now()};
        const Json answer = co_await client->ocr(QStringLiteral("data:image/png;base64,") +
                                                 QString::fromLatin1(png.toBase64()));
        timing.atService = Clock::now() - timing.started;
        if (!self) co_return;
        const QString text = fieldText(answer, "text").value_or(QString()).trimmed();
        const QString translation = fieldText(answer, "translation").value_or(QString());
        publish({text, translation.isEmpty() ? kNothingRead : translation, std::nullopt, looksLikeWord(text),
                 kScreen, std::nullopt},
                timing);
        co_await surface();
        // The capture may hold private text: it goes as soon as it has been read.
        QFile::remove(path);
    } catch (...) {
        failed = true;
    }
    if (!failed || !self) co_return;
    publish(failure(kScreen, kScreenFailed));
    try {
        co_await surface();
    } catch (...) {
    }
}

QCoro::Task<> DesktopCapture::surface() {
    WindowManager *windowManager = m_services.windowManager;
    if (!windowManager) co_return;
    co_await windowManager->setAlwaysOnTop(true);
    if (!windowManager->isVisible()) co_await windowManager->show();
    co_await windowManager->focus();
}

QCoro::Task<> DesktopCapture::showWindow() {
    WindowManager *windowManager = m_services.windowManager;
    if (!windowManager) co_return;
    try {
        co_await windowManager->show();
        co_await windowManager->focus();
    } catch (...) {
    }
}

void DesktopCapture::dismiss() {
    if (m_services.windowManager) detach(m_services.windowManager->setAlwaysOnTop(false));
}

QCoro::Task<> platformStartupHook() {
    co_return;
}

} // namespace orvi
