/*
 * Holds the course catalogue state. loadAsync fetches the list through Api, turns each record into
 * a row with courseRow, and publishes rows, error and flags through a single changed signal. A
 * serial counter lets only the newest load publish. Enrolling opens the course page on success, or
 * else emits a notice. Opening hands QML a PageReturn whose closing reloads the catalogue, unless
 * the session has expired.
 */
#include "courses_view_state.h"

#include "api.h"
#include "api_exception.h"
#include "api_msg.h"
#include "class_json.h"
#include "class_screen_state.h"
#include "course_json.h"

#include <QVariantMap>

namespace orvi {

using namespace classes;

CoursesViewState::CoursesViewState(QObject *parent) : QObject(parent), m_api(Api::instance()) {
    // Nothing here resets this flag, so after expiry no closed page triggers a reload.
    if (m_api) connect(m_api, &Api::sessionExpired, this, [this] { m_signedOut = true; });
    load();
}

void CoursesViewState::load() {
    loadAsync();
}

void CoursesViewState::refresh() {
    // Repeated refreshes are ignored while one runs; the flag clears only when the newest load
    // finishes.
    if (m_refreshing) return;
    m_refreshing = true;
    load();
}

QCoro::Task<> CoursesViewState::loadAsync() {
    // Each call bumps the serial, and a reply whose serial is no longer the latest is dropped
    // below; with loads 1 and 2 in flight, load 1 finishing last changes nothing.
    const quint64 serial = ++m_loadSerial;
    m_error.clear();
    // Until a catalogue has arrived, a retry shows the loading state rather than an empty one.
    if (!m_hasList) m_loading = true;
    emit changed();

    QPointer self(this);
    QVariantList rows;
    bool failed = false;
    try {
        if (!m_api) throw TransportError("no client");
        const Json list = co_await m_api->courseCatalog();
        for (const Json &record : list)
            rows.append(courses::courseRow(record));
    } catch (...) {
        failed = true;
    }
    if (!self || serial != m_loadSerial) co_return;
    // On failure the previous m_courses stays on show next to the error.
    if (failed)
        m_error = kLoadFailed;
    else
        m_courses = std::move(rows);
    // Once a list has arrived this stays true, so later retries keep the list visible instead of
    // showing the loading state.
    m_hasList = m_hasList || !failed;
    m_loading = false;
    m_refreshing = false;
    emit changed();
}

void CoursesViewState::enroll(const QString &id) {
    enrollAsync(id);
}

QCoro::Task<> CoursesViewState::enrollAsync(QString id) {
    QPointer self(this);
    QString message;
    try {
        if (!m_api) throw TransportError("no client");
        co_await m_api->courseEnroll(id);
        // The object may have been destroyed while awaiting, so it is checked before open.
        if (!self) co_return;
        open(id);
        co_return;
    } catch (const std::exception &e) {
        message = apiMsg(e, kEnrollFailed);
    } catch (...) {
        message = kEnrollFailed;
    }
    if (!self) co_return;
    emit notice(message);
}

void CoursesViewState::open(const QString &id) {
    if (id.isEmpty()) return;
    QString title = kPageTitle;
    // The loop does not stop at the first match: the last row with this id and a non-empty title
    // wins, and kPageTitle is the fallback.
    for (const QVariant &row : m_courses) {
        const QVariantMap map = row.toMap();
        if (map.value(QStringLiteral("id")).toString() == id &&
            !map.value(QStringLiteral("title")).toString().isEmpty())
            title = map.value(QStringLiteral("title")).toString();
    }
    // Parented to this state, so the PageReturn lives as long as this state does.
    auto *ret = new PageReturn(this);
    connect(ret, &PageReturn::closed, this, [this] {
        if (!m_signedOut) load();
    });
    emit coursePageRequested(id, title, ret);
}

bool CoursesViewState::editsText(QObject *item) {
    return ClassScreenState::editsText(item);
}

} // namespace orvi
