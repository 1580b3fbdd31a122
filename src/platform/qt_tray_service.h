#pragma once

#include "tray_service.h"

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace orvi {

// The tray through QSystemTrayIcon (XEmbed or StatusNotifierItem on Linux, the notification area
// on Windows). Needs a QApplication for its menu.
class QtTrayService : public TrayService {
    Q_OBJECT
public:
    explicit QtTrayService(QObject *parent = nullptr);
    ~QtTrayService() override;

    void setIcon(const QString &path) override;
    void setToolTip(const QString &text) override;
    void setMenu(const QList<TrayMenuEntry> &entries) override;
    void popUpMenu() override;
    void remove() override;

    QSystemTrayIcon *icon() const { return m_icon.get(); }

private:
    void need() const;

    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<QMenu> m_menu;
};

} // namespace orvi
