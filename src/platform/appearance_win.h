#pragma once

#include "appearance.h"

#include <QAbstractNativeEventFilter>

namespace orvi {

// The Windows settings, read again whenever Windows broadcasts WM_SETTINGCHANGE to our windows.
class WindowsAppearance : public SystemAppearance, public QAbstractNativeEventFilter {
public:
    WindowsAppearance();
    ~WindowsAppearance() override;
    AppearanceValues current() const override { return m_current; }
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void reread();

    AppearanceValues m_current;
    bool m_rereadQueued = false;
};

} // namespace orvi
