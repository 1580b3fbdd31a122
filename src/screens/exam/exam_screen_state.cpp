/*
 * Holds the mock-exam tab's state and its three server calls: loadPapersAsync lists the chosen
 * type's published papers, startAsync opens one paper with its attempt id and hands it to m_rows,
 * and submitAsync sends m_rows' answers and keeps the returned scores and review. Which of
 * m_scores and m_paper is set decides the view, and backToList clears both. Each coroutine holds a
 * QPointer to itself and stops after an await if the object is gone. List answers carry a request
 * number that every load and every start raises, so a stale list is dropped. Each change is
 * announced through the single changed signal.
 */
#include "exam_screen_state.h"

#include "api.h"
#include "base_url.h"
#include "browser_launcher.h"
#include "exam_json.h"
#include "exam_review.h"
#include "web_base.h"

#include <QUrl>
#include <QVariantMap>

namespace orvi {

using namespace exam;

// m_api can be null here; the web base is then chosen from an empty API base, so no loopback
// origin applies.
ExamScreenState::ExamScreenState(QObject *parent)
    : QObject(parent), m_api(Api::instance()), m_rows(this),
      m_webBase(applicationWebBase(m_api ? m_api->baseUrl() : QString())),
      m_launcher(BrowserLauncher::make()) {}

ExamScreenState::~ExamScreenState() = default;

void ExamScreenState::setWebBase(const QString &base) {
    // A write of the same value emits nothing.
    if (base == m_webBase) return;
    m_webBase = base;
    emit changed();
}

QVariantList ExamScreenState::papers() const {
    QVariantList out;
    // The old type's papers never show under the new chip, even for a moment.
    if (m_papersType != m_type) return out;
    for (const Json &p : m_papers)
        out.append(QVariantMap{{QStringLiteral("id"), textForm(p.value("id", Json()))},
                               {QStringLiteral("title"), textAt(p, "title")},
                               {QStringLiteral("subtitle"), paperSubtitle(p)}});
    return out;
}

QString ExamScreenState::view() const {
    // Scores are tested first because after a submit both the paper and the scores are set.
    if (m_scores) return QStringLiteral("result");
    if (m_paper) return QStringLiteral("taking");
    return QStringLiteral("list");
}

QString ExamScreenState::paperTitle() const {
    return m_paper ? textAt(*m_paper, "title") : QString();
}

QString ExamScreenState::scoreTitle() const {
    if (!m_scores) return {};
    const auto it = m_scores->find("label");
    const QString label = it != m_scores->end() ? textForm(*it) : QString();
    // A missing, non-text or empty label falls back to the generic title.
    return label.isEmpty() ? QStringLiteral("Kết quả") : label;
}

QVariantList ExamScreenState::scoreRows() const {
    QVariantList out;
    if (!m_scores) return out;
    // Only numeric entries become rows, in the Json object's iteration order; the label and any
    // other non-number are skipped.
    for (const auto &[key, value] : m_scores->items()) {
        if (!value.is_number()) continue;
        const QString k = QString::fromStdString(key);
        out.append(QVariantMap{{QStringLiteral("key"), k},
                               {QStringLiteral("label"), scoreKeyLabel(k)},
                               {QStringLiteral("value"), numberText(value)}});
    }
    return out;
}

QVariantList ExamScreenState::reviewQuestions() const {
    return m_scores ? exam::reviewQuestions(m_review) : QVariantList();
}

QVariantList ExamScreenState::reviewTasks() const {
    return m_scores ? exam::reviewTasks(m_review) : QVariantList();
}

void ExamScreenState::loadPapers() {
    loadPapersAsync();
}

void ExamScreenState::selectType(const QString &type) {
    // The papers shown so far stay held: a switch that fails goes back to them.
    m_type = type;
    loadPapers();
}

QCoro::Task<> ExamScreenState::loadPapersAsync() {
    QPointer self(this);
    // The number is taken and the type copied before the await; an answer whose number was raised
    // meanwhile by another load or by a start is discarded.
    const int request = ++m_listRequest;
    const QString type = m_type;
    m_loading = true;
    m_error.reset();
    emit changed();
    try {
        if (!m_api) throw std::runtime_error("no client");
        const Json list = co_await m_api->examList(type);
        // The self check comes first because the object may have been destroyed during the await.
        if (!self || request != m_listRequest) co_return;
        Json published = Json::array();
        for (const Json &p : list)
            if (p.is_object() && isPublished(p)) published.push_back(p);
        m_papers = std::move(published);
        // m_papersType changes only here, on success, so the old type's papers stay hidden until
        // the new type's list arrives.
        m_papersType = type;
        m_loading = false;
        emit changed();
    } catch (...) {
        if (!self || request != m_listRequest) co_return;
        m_loading = false;
        m_error = kListFailed;
        // The chip goes back to the papers still listed, so the list never reads as empty.
        if (!m_papersType.isEmpty()) m_type = m_papersType;
        emit changed();
    }
}

void ExamScreenState::start(const QString &paperId) {
    startAsync(paperId);
}

QCoro::Task<> ExamScreenState::startAsync(QString paperId) {
    QPointer self(this);
    // A start outruns any list still loading.
    ++m_listRequest;
    m_loading = true;
    m_error.reset();
    emit changed();
    try {
        if (!m_api) throw std::runtime_error("no client");
        const Json answer = co_await m_api->examStart(paperId);
        if (!self) co_return;
        // A malformed answer is thrown into the catch, so it shows kStartFailed just like a
        // network failure.
        if (!answer.is_object() || !answer.contains("paper") || !answer["paper"].is_object())
            throw std::runtime_error("no paper");
        std::optional<QString> attempt;
        // An absent or null attemptId leaves no attempt, and submit() then does nothing; any other
        // non-text value fails the start.
        if (const auto it = answer.find("attemptId"); it != answer.end() && !it->is_null()) {
            if (!it->is_string()) throw std::runtime_error("attemptId is not text");
            attempt = QString::fromStdString(it->get<std::string>());
        }
        m_paper = answer["paper"];
        m_attemptId = attempt;
        m_rows.setPaper(*m_paper);
        // Clearing old scores makes view() read "taking" for the new paper.
        m_scores.reset();
        m_loading = false;
        emit changed();
    } catch (...) {
        if (!self) co_return;
        m_loading = false;
        m_error = kStartFailed;
        emit changed();
    }
}

void ExamScreenState::submit() {
    // No attempt, or a submit already on its way, makes this a no-op.
    if (!m_attemptId || m_submitting) return;
    submitAsync();
}

QCoro::Task<> ExamScreenState::submitAsync() {
    QPointer self(this);
    // The attempt id is copied so that, after the await, the answer can be matched against the
    // attempt still held.
    const QString attempt = *m_attemptId;
    m_submitting = true;
    emit changed();
    try {
        if (!m_api) throw std::runtime_error("no client");
        const Json answer = co_await m_api->examSubmit(attempt, m_rows.answers());
        if (!self) co_return;
        if (!answer.is_object() || !answer.contains("scores") || !answer["scores"].is_object())
            throw std::runtime_error("no scores");
        // The learner went back to the list meanwhile: that attempt is gone, so is its result.
        m_submitting = false;
        // m_submitting is cleared either way, but scores land only when that attempt is still
        // open.
        if (m_paper && m_attemptId == attempt) {
            m_scores = answer["scores"];
            m_review = answer.value("review", Json());
            // An earlier failed try of this marking is no news any more.
            m_error.reset();
        }
        emit changed();
    } catch (...) {
        if (!self) co_return;
        m_submitting = false;
        m_error = kSubmitFailed;
        emit changed();
        // A failure both sets the error property and shows a short notice.
        emit notice(kSubmitNotice, kNoticeMs);
    }
}

bool ExamScreenState::hasAnswers() const {
    for (const auto &[id, answer] : m_rows.answers().items())
        if (!answer.is_string() || !answer.get<std::string>().empty()) return true;
    return false;
}

void ExamScreenState::leave() {
    if (view() == u"taking" && hasAnswers()) {
        // A repeated leave while the question is up changes nothing; only stay or backToList
        // clears it.
        if (m_askingToLeave) return;
        m_askingToLeave = true;
        emit changed();
        return;
    }
    backToList();
}

void ExamScreenState::stay() {
    if (!m_askingToLeave) return;
    m_askingToLeave = false;
    emit changed();
}

void ExamScreenState::backToList() {
    // m_papers is kept, so the list shows again at once without a reload.
    m_paper.reset();
    m_attemptId.reset();
    m_scores.reset();
    m_review = Json();
    m_askingToLeave = false;
    emit changed();
}

void ExamScreenState::openUrl(const QString &path) {
    QString base = m_webBase;
    // Trailing slashes are stripped so a base ending in "/" joined with "/orvi/web/..." has no
    // doubled slash.
    while (base.endsWith(u'/'))
        base.chop(1);
    const QString address = base + path;
    // When the base has a problem, only the notice is shown and nothing opens.
    if (const auto problem = baseUrlProblem(m_webBase)) {
        emit notice(*problem, kNoticeMs);
        return;
    }
    const QUrl url(address);
    try {
        // The in-app view is tried first; a false return or a throw falls back to the external
        // browser, and if that throws too the notice shows the address to type in.
        if (!m_launcher->openInApp(url)) m_launcher->openExternal(url);
    } catch (...) {
        try {
            m_launcher->openExternal(url);
        } catch (...) {
            emit notice(QStringLiteral("Không mở được. Vào trình duyệt: %1").arg(address), kNoticeMs);
        }
    }
}

} // namespace orvi
