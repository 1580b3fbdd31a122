#pragma once

#include "hot_key_service.h"

#include <QHash>
#include <memory>

namespace orvi {

namespace win {
class HotKeyWindow;
}

// Global hot keys on Windows: the Qt side of the RegisterHotKey window.
class WinHotKeys : public HotKeyService {
public:
    WinHotKeys();
    ~WinHotKeys() override;

    QCoro::Task<> registerKey(HotKey key, std::function<void()> onKeyDown) override;
    QCoro::Task<> unregisterAll() override;

private:
    std::unique_ptr<win::HotKeyWindow> m_window;
    // RegisterHotKey wants a small integer; each registration's UUID maps to one.
    QHash<int, QUuid> m_ids;
    QHash<int, std::function<void()>> m_handlers;
    int m_next = 1;
};

} // namespace orvi
