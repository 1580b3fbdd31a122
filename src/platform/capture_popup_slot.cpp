/*
 * Holds the process-wide popup result. Every publish, and every clear of a filled slot, raises the
 * serial and emits changed.
 */
#include "capture_popup_slot.h"

namespace orvi {

CapturePopupSlot::CapturePopupSlot(QObject *parent) : QObject(parent) {}

void CapturePopupSlot::publish(CaptureResult result, CaptureTiming timing) {
    m_value = std::move(result);
    m_timing = timing;
    ++m_serial;
    emit changed();
}

void CapturePopupSlot::clear() {
    if (!m_value) return;
    m_value.reset();
    m_timing = {};
    ++m_serial;
    emit changed();
}

void CapturePopupSlot::close() {
    clear();
    // The close action runs even when the slot was already empty.
    if (m_closeAction) m_closeAction();
}

CapturePopupSlot &capturePopup() {
    static CapturePopupSlot slot;
    return slot;
}

} // namespace orvi
