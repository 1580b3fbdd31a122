#include "class_screen_state.h"

#include "api.h"
#include "api_exception.h"
#include "class_json.h"
#include "page_return.h"

#include <QVariantMap>

namespace orvi {

using namespace classes;

ClassScreenState::ClassScreenState(QObject *parent) : QObject(parent), m_api(Api::instance()) {
    // The shell drops this screen with every page; a page closing on the way asks for nothing.
    if (m_api) connect(m_api, &Api::sessionExpired, this, [this] { m_signedOut = true; });
    load();
}

void ClassScreenState::setSegment(int segment) {
    if (segment != 0 && segment != 1) return;
    if (segment == m_segment) return;
    m_segment = segment;
    emit changed();
}

void ClassScreenState::setCode(const QString &code) {
    if (code == m_code) return;
    m_code = code;
    emit changed();
}

QString ClassScreenState::joinLabel() const {
    return m_joining ? QStringLiteral("…") : QStringLiteral("Vào lớp");
}

QString ClassScreenState::joinError(const QString &code) {
    if (code == u"invalid_code") return QStringLiteral("Mã lớp không đúng.");
    if (code == u"class_archived") return QStringLiteral("Lớp đã đóng.");
    if (code == u"you_are_teacher") return QStringLiteral("Bạn là giáo viên lớp này.");
    if (code == u"class_full") return QStringLiteral("Lớp đã đầy.");
    return kJoinFailed;
}

void ClassScreenState::load() {
    loadAsync();
}

void ClassScreenState::refresh() {
    if (m_refreshing) return;
    m_refreshing = true;
    load();
}

QCoro::Task<> ClassScreenState::loadAsync() {
    const quint64 serial = ++m_loadSerial;
    // A reload keeps the classes on screen. Until a list has arrived there is none to keep: a
    // retry after a failed first load shows the loading state, not "no classes", until the answer.
    m_error.clear();
    if (!m_hasList) m_loading = true;
    emit changed();

    QPointer self(this);
    QVariantList rows;
    bool failed = false;
    try {
        if (!m_api) throw TransportError("no client");
        const Json answer = co_await m_api->classesMine();
        for (const Json &record : listAt(answer, "learning"))
            rows.append(classRow(record));
    } catch (...) {
        failed = true; // one sentence whatever went wrong
    }
    if (!self || serial != m_loadSerial) co_return; // gone, or a later load answers instead
    if (failed)
        m_error = kLoadFailed;
    else
        m_classes = std::move(rows);
    m_hasList = m_hasList || !failed;
    m_loading = false;
    m_refreshing = false;
    emit changed();
}

void ClassScreenState::join() {
    joinAsync();
}

QCoro::Task<> ClassScreenState::joinAsync() {
    if (m_joining) co_return;
    const QString typed = m_code;
    const QString code = typed.trimmed().toUpper();
    if (code.size() < kMinCodeLength) co_return;
    m_joining = true;
    emit changed();

    QPointer self(this);
    QString message;
    try {
        if (!m_api) throw TransportError("no client");
        const Json answer = co_await m_api->classJoin(code);
        if (!self) co_return;
        const QString id = joinedId(answer);
        // Only the code that was sent: what the learner typed while it was under way is theirs.
        if (m_code == typed) {
            m_code.clear();
            emit changed();
        }
        // A medium haptic pulse belongs here; desktops have none.
        co_await loadAsync();
        if (!self) co_return;
        if (!id.isEmpty()) openClass(id);
    } catch (const ApiException &e) {
        message = joinError(e.error());
    } catch (...) {
        message = kJoinFailed;
    }
    if (!self) co_return;
    m_joining = false;
    emit changed();
    if (!message.isEmpty()) emit notice(message);
}

bool ClassScreenState::editsText(QObject *item) {
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

QString ClassScreenState::titleOf(const QString &id) const {
    for (const QVariant &row : m_classes) {
        const QVariantMap map = row.toMap();
        if (map.value(QStringLiteral("id")).toString() == id)
            return map.value(QStringLiteral("title")).toString();
    }
    return kPageTitle;
}

void ClassScreenState::openClass(const QString &id) {
    if (id.isEmpty()) return;
    auto *ret = new PageReturn(this);
    // Whatever the page returns, the list may have changed (a test done, a class closed).
    connect(ret, &PageReturn::closed, this, [this] {
        if (!m_signedOut) load();
    });
    emit classPageRequested(id, titleOf(id), ret);
}

} // namespace orvi
