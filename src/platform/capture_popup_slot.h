#pragma once

#include "capture_result.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <optional>

namespace orvi {

// When a result's work began and how long its request spent at the service, so that the time
// the application itself took to show it can be told apart.
struct CaptureTiming {
    std::chrono::steady_clock::time_point started{};
    std::chrono::nanoseconds atService{0};
    bool measured() const { return started != std::chrono::steady_clock::time_point{}; }
};

// The app-wide slot of the capture popup: a result opens the popup (or replaces what it shows),
// none closes it. The desktop capture service writes results; the popup writes none.
class CapturePopupSlot : public QObject {
    Q_OBJECT
public:
    explicit CapturePopupSlot(QObject *parent = nullptr);

    const std::optional<CaptureResult> &value() const { return m_value; }
    // Goes up with every write, so that work begun for one result can tell that another came.
    quint64 serial() const { return m_serial; }
    const CaptureTiming &timing() const { return m_timing; }

    void publish(CaptureResult result, CaptureTiming timing = {});
    void clear();

    // The host's close action: empty the slot, then run what start-up gave (turning the window's
    // always-on-top off).
    void close();
    void setCloseAction(std::function<void()> action) { m_closeAction = std::move(action); }

signals:
    void changed();

private:
    std::optional<CaptureResult> m_value;
    quint64 m_serial = 0;
    CaptureTiming m_timing;
    std::function<void()> m_closeAction;
};

// The one slot of the process, made at its first use.
CapturePopupSlot &capturePopup();

} // namespace orvi
