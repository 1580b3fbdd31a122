/*
 * Holds the shell state that QML reads: whether a session exists, which of nine tabs is current,
 * which tab screens have been built, and a stack of pages over the tabs. The constructor starts
 * bootstrap, which asks Api for a saved session and then ends loading. onLoggedIn, session expiry
 * and restart switch between the sign-in view and the main window. TabModel reads loggedIn and the
 * visited set back from the shell, so every change to either is followed by refreshBuilt for the
 * affected rows before changed is emitted.
 */
#include "root_shell_state.h"

#include "api.h"
#include "desktop_capture.h"

#include <QTimer>

namespace orvi {

namespace {
// The start-up hook is not awaited here; it must never take a failure with it.
QCoro::Task<> runStartupHook() {
    try {
        co_await platformStartupHook();
    } catch (...) {
    }
}
} // namespace

// The row order is the tab index used by select, m_index and m_visited. Labels are UTF-16, while
// icon names and sources are Latin-1.
const TabModel::Tab TabModel::kTabs[9] = {
    {u"Ôn tập", "style", "qrc:/qt/qml/Orvi/Screens/review/ReviewScreen.qml"},
    {u"Sổ từ", "menu_book", "qrc:/qt/qml/Orvi/Screens/wordbook/WordbookScreen.qml"},
    {u"Luyện nói", "mic", "qrc:/qt/qml/Orvi/Screens/speak/SpeakScreen.qml"},
    {u"Gia sư", "smart_toy", "qrc:/qt/qml/Orvi/Screens/tutor/TutorScreen.qml"},
    {u"Viết", "edit_note", "qrc:/qt/qml/Orvi/Screens/write/WriteScreen.qml"},
    {u"Bài tập", "quiz", "qrc:/qt/qml/Orvi/Screens/drill/DrillScreen.qml"},
    {u"Thi thử", "emoji_events", "qrc:/qt/qml/Orvi/Screens/exam/ExamScreen.qml"},
    {u"Lớp học", "school", "qrc:/qt/qml/Orvi/Screens/class/ClassScreen.qml"},
    {u"Cài đặt", "settings", "qrc:/qt/qml/Orvi/Screens/settings/SettingsScreen.qml"},
};

TabModel::TabModel(RootShellState *shell) : QAbstractListModel(shell), m_shell(shell) {}

int TabModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : 9;
}

QVariant TabModel::data(const QModelIndex &index, int role) const {
    // Rows outside 0 to 8 give an invalid variant.
    if (!index.isValid() || index.row() < 0 || index.row() >= 9) return {};
    const Tab &tab = kTabs[index.row()];
    switch (role) {
    case LabelRole:
        return QString::fromUtf16(tab.label);
    case IconRole:
        return QString::fromLatin1(tab.icon);
    case SourceRole:
        return QString::fromLatin1(tab.source);
    case BuiltRole:
        // A screen counts as built only while signed in and after its tab was visited. Signing out
        // therefore hides every screen, tab 0 included.
        return m_shell->loggedIn() && m_shell->isVisited(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> TabModel::roleNames() const {
    return {{LabelRole, "label"}, {IconRole, "iconName"}, {SourceRole, "screenUrl"}, {BuiltRole, "built"}};
}

void TabModel::builtChanged(int row) {
    emit dataChanged(index(row), index(row), {BuiltRole});
}

int PageModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_pages.size());
}

QVariant PageModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_pages.size()) return {};
    const Page &page = m_pages[index.row()];
    switch (role) {
    case SourceRole:
        return page.source;
    case TitleRole:
        return page.title;
    case PropertiesRole:
        return page.properties;
    case TopRole:
        // True only for the last row.
        return index.row() == m_pages.size() - 1;
    default:
        return {};
    }
}

QHash<int, QByteArray> PageModel::roleNames() const {
    return {{SourceRole, "pageUrl"},
            {TitleRole, "title"},
            {PropertiesRole, "pageProperties"},
            {TopRole, "topPage"}};
}

// The former top row is announced again so its TopRole turns false. Example: two pages, a push
// adds row 2 and row 1 is updated.
void PageModel::push(Page page) {
    const int row = int(m_pages.size());
    beginInsertRows({}, row, row);
    m_pages.append(std::move(page));
    endInsertRows();
    if (row > 0) emit dataChanged(index(row - 1), index(row - 1), {TopRole});
}

// Popping an empty stack does nothing. After removing row 2, row 1 is announced so it becomes the
// top.
void PageModel::pop() {
    if (m_pages.isEmpty()) return;
    const int row = int(m_pages.size()) - 1;
    beginRemoveRows({}, row, row);
    m_pages.removeLast();
    endRemoveRows();
    if (row > 0) emit dataChanged(index(row - 1), index(row - 1), {TopRole});
}

// A reset rather than row removals. An empty stack emits nothing.
void PageModel::clear() {
    if (m_pages.isEmpty()) return;
    beginResetModel();
    m_pages.clear();
    endResetModel();
}

// Without an Api instance, expiry is never heard and bootstrap leaves the shell signed out.
// Bootstrap is started, not awaited.
RootShellState::RootShellState(QObject *parent)
    : QObject(parent), m_api(Api::instance()), m_tabs(this), m_pages(this) {
    if (m_api) connect(m_api, &Api::sessionExpired, this, &RootShellState::onSessionExpired);
    bootstrap();
}

QCoro::Task<> RootShellState::bootstrap() {
    // Guards against the shell being destroyed while isLoggedIn is awaited. Members are touched
    // only after the check.
    QPointer self(this);
    bool signedIn = false;
    QString notice;
    try {
        if (m_api) signedIn = co_await m_api->isLoggedIn();
    } catch (...) {
        // Without a readable credential store the learner can still sign in for this run.
        notice = QStringLiteral("Không đọc được phiên đăng nhập đã lưu trên máy — hãy đăng nhập lại.");
    }
    if (!self) co_return;
    m_loggedIn = signedIn;
    m_loading = false;
    m_notice = notice;
    if (signedIn) {
        m_visited.insert(m_index);
        refreshBuilt(m_visited);
    }
    emit changed();
    // The hook runs here only for a saved session. Otherwise onLoggedIn starts it after sign-in.
    if (signedIn) runStartupHook();
}

void RootShellState::refreshBuilt(const QSet<int> &rows) {
    for (int row : rows)
        m_tabs.builtChanged(row);
}

void RootShellState::select(int tab) {
    // Ignores tabs out of range and a reselection of the current, already built tab. Example:
    // select(3) on first use sets the index, announces row 3 as built and emits changed.
    if (tab < 0 || tab >= kTabCount || (tab == m_index && m_visited.contains(tab))) return;
    m_index = tab;
    if (!m_visited.contains(tab)) {
        m_visited.insert(tab);
        refreshBuilt({tab});
    }
    emit changed();
}

void RootShellState::onLoggedIn() {
    m_loggedIn = true;
    m_notice.clear();
    m_visited.insert(m_index);
    // Every visited row is announced, since built depends on loggedIn as well.
    refreshBuilt(m_visited);
    emit changed();
    runStartupHook();
}

void RootShellState::onSessionExpired() {
    // Repeated expiry while signed out does nothing. The current tab is kept, so the next sign-in
    // returns to it.
    if (!m_loggedIn) return;
    m_loggedIn = false;
    const QSet<int> before = m_visited;
    m_visited = {0};
    m_pages.clear();
    // Every screen goes, the first one too, so each is built afresh after the next sign-in.
    refreshBuilt(before);
    emit changed();
}

void RootShellState::restart() {
    // The timer is bound to this shell, so the reset is dropped if the shell is destroyed first.
    QTimer::singleShot(0, this, [this] {
        const QSet<int> before = m_visited;
        m_loggedIn = false;
        m_loading = false;
        m_notice.clear();
        m_index = 0;
        m_visited = {0};
        m_pages.clear();
        refreshBuilt(before);
        emit changed();
    });
}

void RootShellState::openAdd() {
    if (!m_loggedIn) return;
    emit addRequested();
}

void RootShellState::openPage(const QUrl &source, const QString &title, const QVariantMap &properties) {
    // Each call pushes a new page, even one equal to the top.
    if (!m_loggedIn || source.isEmpty()) return;
    m_pages.push({source, title, properties});
    emit changed();
}

void RootShellState::back() {
    // Nothing is emitted when no page is open.
    if (m_pages.pages().isEmpty()) return;
    m_pages.pop();
    emit changed();
}

} // namespace orvi
