/*
 * Loads one class for a QML page and turns the answers into row lists for its sections. load()
 * starts loadAsync(), which asks for the class, its materials and its tests in turn. The results
 * are published all together or not at all. A serial number drops the results of a load overtaken
 * by a newer one. openTest() hands the test page a PageReturn and reloads when that page reports a
 * submitted test; the destructor finishes the PageReturn this page was given.
 */
#include "class_detail_state.h"

#include "api.h"
#include "api_exception.h"
#include "class_json.h"
#include "class_screen_state.h"
#include "page_return.h"

#include <QVariantMap>

namespace orvi {

using namespace classes;

ClassDetailState::ClassDetailState(QObject *parent) : QObject(parent), m_api(Api::instance()) {}

ClassDetailState::~ClassDetailState() {
    // m_returnTo is a QPointer, so a PageReturn already destroyed is skipped.
    if (m_returnTo) m_returnTo->finish();
}

void ClassDetailState::setClassId(const QString &id) {
    if (id == m_classId) return;
    m_classId = id;
    emit changed();
}

void ClassDetailState::setReturnTo(PageReturn *ret) {
    if (ret == m_returnTo) return;
    m_returnTo = ret;
    emit changed();
}

QString ClassDetailState::title() const {
    const QString name = textAt(m_class, "name");
    return name.isEmpty() ? kUntitled : name;
}

bool ClassDetailState::editsText(QObject *item) {
    return ClassScreenState::editsText(item);
}

QString ClassDetailState::tagFor(const Json &type) {
    return testTag(type);
}

void ClassDetailState::load() {
    loadAsync();
}

void ClassDetailState::refresh() {
    // A second refresh while one runs is ignored; m_refreshing clears when a load ends, whether it
    // failed or not.
    if (m_refreshing) return;
    m_refreshing = true;
    load();
}

QCoro::Task<> ClassDetailState::loadAsync() {
    // Each load takes a new serial, and only the load that still holds the latest serial may
    // publish.
    const quint64 serial = ++m_loadSerial;
    m_error.clear();
    // Until the class has arrived, a retry shows the loading state rather than empty sections.
    if (!m_class.is_object()) m_loading = true;
    emit changed();

    QPointer self(this);
    // The id is copied so that a classId change during the awaits cannot mix two classes in one
    // load.
    const QString id = m_classId;
    Json klass, tests;
    QVariantList materials, assignments, testRows;
    bool failed = false;
    try {
        if (!m_api) throw TransportError("no client");
        // One after another, as the class page has always asked.
        const Json detail = co_await m_api->classDetail(id);
        if (!self) co_return;
        const Json materialList = co_await m_api->classMaterials(id);
        if (!self) co_return;
        const Json testAnswer = co_await m_api->classTests(id);
        klass = valueAt(detail, "class");
        if (!klass.is_object()) throw ShapeError("a class answer without its class");
        for (const Json &record : listAt(detail, "assignments"))
            assignments.append(assignmentRow(record));
        for (const Json &record : materialList)
            materials.append(materialRow(record));
        tests = listAt(testAnswer, "tests");
        for (const Json &record : tests)
            testRows.append(testRow(record));
    } catch (...) {
        // Any failure, a malformed answer included, keeps the previous class and rows on screen
        // with the error text set.
        failed = true;
    }
    // Example: loads 1 and 2 overlap. When load 1 ends, its serial 1 differs from m_loadSerial 2,
    // so its answer is dropped and only load 2 publishes and clears the flags.
    if (!self || serial != m_loadSerial) co_return;
    if (failed) {
        m_error = kLoadFailed;
    } else {
        m_class = std::move(klass);
        m_testRecords = std::move(tests);
        m_materials = std::move(materials);
        m_assignments = std::move(assignments);
        m_tests = std::move(testRows);
    }
    m_loading = false;
    m_refreshing = false;
    emit changed();
}

void ClassDetailState::openTest(int index) {
    // m_testRecords and m_tests are built in the same order, so a row index from the view
    // addresses the matching record.
    if (index < 0 || index >= int(m_testRecords.size())) return;
    const Json &test = m_testRecords[size_t(index)];
    if (isDone(test)) return;
    const QString title = textAt(test, "title");
    auto *ret = new PageReturn(this);
    // The PageReturn is a child of this state, so it and this connection go away with the page. A
    // close without a submission leaves the class as it is.
    connect(ret, &PageReturn::closed, this, [this](bool submitted) {
        if (submitted) load();
    });
    emit testPageRequested(textAt(test, "id"), title.isEmpty() ? kUntitledTest : title, ret);
}

} // namespace orvi
