/*
 * Presents the popup slot's current result to the popup view as read-only values, and saves the
 * shown word through the Api. Each slot change resets the status and the saving flag and emits
 * changed. m_shown keeps the slot serial being shown, so a save or a frame measurement begun for
 * one result drops its ending once another result has arrived. With ORVI_CAPTURE_REPORT set, each
 * change also prints a JSON line, and results that carry a start time print a frame-time line.
 */
#include "capture_popup_state.h"

#include "api.h"
#include "capture_json.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <atomic>
#include <cstdio>
#include <memory>

namespace orvi {

CapturePopupState::CapturePopupState(QObject *parent)
    : CapturePopupState(&capturePopup(), Api::instance(), parent) {}

CapturePopupState::CapturePopupState(CapturePopupSlot *slot, Api *api, QObject *parent)
    : QObject(parent), m_slot(slot), m_api(api), m_shown(slot ? slot->serial() : 0),
      m_report(qEnvironmentVariableIsSet("ORVI_CAPTURE_REPORT")) {
    if (m_slot) connect(m_slot, &CapturePopupSlot::changed, this, &CapturePopupState::onSlotChanged);
    if (m_report) connect(this, &CapturePopupState::changed, this, &CapturePopupState::report);
}

// One JSON line per change, for the end-to-end test and the benchmark that drive the real
// application from outside.
void CapturePopupState::report() const {
    const Json line{{"open", open()},
                    {"kind", isScreen() ? "screen" : "clipboard"},
                    {"source", source().toStdString()},
                    {"ipa", ipa().toStdString()},
                    {"translation", translation().toStdString()},
                    {"error", error().toStdString()},
                    {"canSave", canSave()},
                    {"saving", m_saving},
                    {"status", m_status.toStdString()}};
    std::printf("capture-popup %s\n", line.dump().c_str());
    std::fflush(stdout);
}

void CapturePopupState::onSlotChanged() {
    m_shown = m_slot->serial();
    m_status.clear();
    m_saving = false;
    emit changed();
    // Frame time is measured only while reporting, and only for an open result published with a
    // start time.
    if (m_report && open() && m_slot->timing().measured()) watchFirstFrame();
}

bool CapturePopupState::isScreen() const {
    return open() && m_slot->value()->kind == u"screen";
}

QString CapturePopupState::title() const {
    return isScreen() ? QStringLiteral("Dịch từ màn hình") : QStringLiteral("Dịch từ clipboard");
}

bool CapturePopupState::hasError() const {
    return open() && m_slot->value()->error.has_value();
}

QString CapturePopupState::error() const {
    return hasError() ? *m_slot->value()->error : QString();
}

QString CapturePopupState::source() const {
    return open() ? m_slot->value()->source.trimmed() : QString();
}

QString CapturePopupState::ipa() const {
    return open() ? m_slot->value()->ipa.value_or(QString()) : QString();
}

QString CapturePopupState::translation() const {
    return open() ? m_slot->value()->translation : QString();
}

bool CapturePopupState::canSave() const {
    // Only a single word without an error can be saved; a sentence or a failed capture cannot.
    return open() && !hasError() && m_slot->value()->isWord;
}

void CapturePopupState::setWindow(QQuickWindow *window) {
    if (window == m_window) return;
    m_window = window;
    emit windowChanged();
}

void CapturePopupState::close() {
    if (m_slot) m_slot->close();
}

void CapturePopupState::saveWord() {
    saveWordAsync();
}

QCoro::Task<> CapturePopupState::saveWordAsync() {
    // A second press while a save is running is ignored.
    if (!canSave() || m_saving) co_return;
    // The result is copied and its serial kept before the first suspension, since the slot may
    // hold another result by the time the request ends.
    const CaptureResult result = *m_slot->value();
    const quint64 serial = m_shown;
    m_saving = true;
    m_status.clear();
    emit changed();

    // QPointer shows after the await whether this object was destroyed meanwhile; members are
    // touched only after that check.
    QPointer self(this);
    QString status;
    try {
        if (!m_api) throw std::runtime_error("no client");
        Json body{{"term", result.source.trimmed().toStdString()},
                  {"meaningVi", result.translation.toStdString()},
                  {"ipa", result.ipa ? Json(result.ipa->toStdString()) : Json(nullptr)},
                  {"sourceType", result.kind == u"screen" ? "ocr" : "clipboard"}};
        const Json answer = co_await m_api->saveVocab(std::move(body));
        status = capture::savedStatus(answer);
    } catch (...) {
        status = QStringLiteral("⚠️ Lưu thất bại, thử lại.");
    }
    // A popup gone, or showing another result by now, keeps its own status.
    if (!self || m_shown != serial || !open()) co_return;
    m_status = status;
    m_saving = false;
    emit changed();
}

// Prints, once per result, the time from the hot key to the first frame that shows it, and how
// much of that the request spent at the service. Only a frame whose scene was taken after the
// result arrived counts; the render thread may still be drawing an older one.
void CapturePopupState::watchFirstFrame() {
    if (!m_window) return;
    const CaptureTiming timing = m_slot->timing();
    const quint64 serial = m_shown;
    // afterSynchronizing moves the stage from 0 to 1, and only the first frameSwapped after that
    // moves it from 1 to 2. A frame whose sync came before this watch began is therefore not
    // counted, and at most one line prints.
    auto stage = std::make_shared<std::atomic<int>>(0); // 0 waiting for sync, 1 synced, 2 done
    // The connections are shared with the lambdas so that the last step can drop both of them.
    auto connections = std::make_shared<QList<QMetaObject::Connection>>();
    QPointer self(this);
    *connections << connect(
        m_window, &QQuickWindow::afterSynchronizing, m_window,
        [stage] {
            // With DirectConnection this may run on the render thread, which is why the stage is
            // atomic.
            int waiting = 0;
            stage->compare_exchange_strong(waiting, 1);
        },
        Qt::DirectConnection);
    *connections << connect(
        m_window, &QQuickWindow::frameSwapped, m_window,
        [stage, timing, serial, connections, self] {
            int synced = 1;
            if (!stage->compare_exchange_strong(synced, 2)) return;
            // The time is taken on the thread that swapped, before the hop to the main thread adds
            // its delay.
            const auto painted = std::chrono::steady_clock::now();
            QMetaObject::invokeMethod(
                qApp,
                [painted, timing, serial, connections, self] {
                    // Both connections are dropped here even when another result has come, so each
                    // watch ends after one frame.
                    for (const auto &c : *connections)
                        QObject::disconnect(c);
                    if (!self || self->m_shown != serial) return;
                    using ms = std::chrono::duration<double, std::milli>;
                    // For example, 180 ms since the hot key with 120 ms at the service prints
                    // own-ms 60.00.
                    const double total = ms(painted - timing.started).count();
                    const double service = ms(timing.atService).count();
                    std::printf("capture-frame total-ms %.2f service-ms %.2f own-ms %.2f\n", total, service,
                                total - service);
                    std::fflush(stdout);
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    // Asking for an update makes a frame follow even when nothing else would schedule one.
    m_window->update();
}

} // namespace orvi
