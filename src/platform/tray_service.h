#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace orvi {

// One entry of the tray's context menu; a separator has no key and no label.
struct TrayMenuEntry {
    QString key;
    QString label;
    bool separator = false;
    friend bool operator==(const TrayMenuEntry &, const TrayMenuEntry &) = default;
};

// The icon in the system tray with its menu. Calls throw when there is no tray to put it in.
class TrayService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void setIcon(const QString &path) = 0;
    virtual void setToolTip(const QString &text) = 0;
    virtual void setMenu(const QList<TrayMenuEntry> &entries) = 0;
    virtual void popUpMenu() = 0;
    virtual void remove() = 0;

signals:
    void leftClicked();
    void rightClicked();
    void menuItemChosen(const QString &key);
};

} // namespace orvi
