#pragma once

#include <QAbstractListModel>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace orvi {

class Api;
class RootShellState;

// The nine destinations, with whether each screen has been built.
class TabModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { LabelRole = Qt::UserRole + 1, IconRole, SourceRole, BuiltRole };
    struct Tab {
        const char16_t *label;
        const char *icon;
        const char *source;
    };
    static const Tab kTabs[9];

    explicit TabModel(RootShellState *shell);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void builtChanged(int row);

private:
    RootShellState *m_shell;
};

// The pages opened over the tabs, the last on top. Each is a view built from its file with its
// properties, under a title bar with a back control.
class PageModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { SourceRole = Qt::UserRole + 1, TitleRole, PropertiesRole, TopRole };
    struct Page {
        QUrl source;
        QString title;
        QVariantMap properties;
    };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Page> &pages() const { return m_pages; }
    void push(Page page);
    void pop();
    void clear();

private:
    QList<Page> m_pages;
};

// Chooses between the sign-in view and the main window, and holds the main window's tab state.
class RootShellState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int index READ index NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY changed)
    Q_PROPERTY(bool addButtonVisible READ addButtonVisible NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(TabModel *tabs READ tabs CONSTANT)
    Q_PROPERTY(PageModel *pages READ pages CONSTANT)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY changed)
public:
    static constexpr int kTabCount = 9;

    explicit RootShellState(QObject *parent = nullptr);

    int index() const { return m_index; }
    bool loading() const { return m_loading; }
    bool loggedIn() const { return m_loggedIn; }
    // A page on top covers the tabs and their button.
    bool addButtonVisible() const { return m_loggedIn && m_index <= 1 && m_pages.pages().isEmpty(); }
    QString notice() const { return m_notice; }
    TabModel *tabs() { return &m_tabs; }
    PageModel *pages() { return &m_pages; }
    int pageCount() const { return int(m_pages.pages().size()); }
    bool isVisited(int tab) const { return m_visited.contains(tab); }

    Q_INVOKABLE void select(int tab);
    // The sign-in view's action after a successful sign-in.
    Q_INVOKABLE void onLoggedIn();
    Q_INVOKABLE void openAdd();
    // A page over the tabs (a word's detail, a class, a test); back() closes the top one.
    Q_INVOKABLE void openPage(const QUrl &source, const QString &title, const QVariantMap &properties);
    Q_INVOKABLE void back();
    // After a sign-out: a fresh shell, as at start-up without a session: the sign-in view, every
    // tab and page dropped, the first tab after the next sign-in. Runs after the caller returns,
    // since it destroys the screen that asked.
    Q_INVOKABLE void restart();

signals:
    void changed();
    void addRequested();

private:
    QCoro::Task<> bootstrap();
    void onSessionExpired();
    void refreshBuilt(const QSet<int> &rows);

    QPointer<Api> m_api;
    TabModel m_tabs;
    PageModel m_pages;
    int m_index = 0;
    bool m_loading = true;
    bool m_loggedIn = false;
    QString m_notice;
    QSet<int> m_visited{0};
};

} // namespace orvi
