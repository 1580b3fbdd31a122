#include "qt_tray_service.h"

#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QSystemTrayIcon>

namespace orvi {

QtTrayService::QtTrayService(QObject *parent) : TrayService(parent) {}

QtTrayService::~QtTrayService() = default;

void QtTrayService::need() const {
    // Without a tray host an icon would be set up and never seen, and the window that the close
    // button hides could not be brought back.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) throw std::runtime_error("no system tray host is running");
}

void QtTrayService::setIcon(const QString &path) {
    need();
    if (!QFileInfo::exists(path)) throw std::runtime_error("icon not found: " + path.toStdString());
    const QIcon icon(path);
    if (icon.isNull()) throw std::runtime_error("icon unreadable: " + path.toStdString());
    if (!m_icon) {
        m_icon = std::make_unique<QSystemTrayIcon>();
        connect(m_icon.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger) emit leftClicked();
                    if (reason == QSystemTrayIcon::Context) emit rightClicked();
                });
    }
    m_icon->setIcon(icon);
    m_icon->show();
}

void QtTrayService::setToolTip(const QString &text) {
    need();
    if (m_icon) m_icon->setToolTip(text);
}

void QtTrayService::setMenu(const QList<TrayMenuEntry> &entries) {
    need();
    auto menu = std::make_unique<QMenu>();
    for (const TrayMenuEntry &entry : entries) {
        if (entry.separator) {
            menu->addSeparator();
            continue;
        }
        // A single "&" would mark a shortcut letter and vanish from "Chụp & dịch màn hình".
        QAction *action = menu->addAction(QString(entry.label).replace(u'&', QStringLiteral("&&")));
        const QString key = entry.key;
        connect(action, &QAction::triggered, this, [this, key] { emit menuItemChosen(key); });
    }
    // Given to the icon as well: a StatusNotifierItem host shows only the menu it was given.
    if (m_icon) m_icon->setContextMenu(menu.get());
    m_menu = std::move(menu);
}

void QtTrayService::popUpMenu() {
    // Where the icon shows its own menu on a right click, it is already up by now.
    if (m_menu && !m_menu->isVisible()) m_menu->popup(QCursor::pos());
}

void QtTrayService::remove() {
    if (m_icon) m_icon->hide();
    m_icon.reset();
}

} // namespace orvi
