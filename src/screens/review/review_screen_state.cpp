#include "review_screen_state.h"

#include "api.h"
#include "api_exception.h"
#include "pronouncer.h"
#include "review_json.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace orvi {

namespace {

QVariantMap gradeRow(const char *grade, const QString &label, const QString &hint, const char *tone) {
    return {{QStringLiteral("grade"), QString::fromLatin1(grade)},
            {QStringLiteral("label"), label},
            {QStringLiteral("hint"), hint},
            {QStringLiteral("tone"), QString::fromLatin1(tone)}};
}

// The pronouncer's own failures are no concern of the review; a discarded task must not throw.
QCoro::Task<> sayAsync(QString text) {
    try {
        co_await Pronouncer::instance().speak(std::move(text));
    } catch (...) {
    }
}

} // namespace

ReviewScreenState::ReviewScreenState(QObject *parent)
    : QObject(parent), m_api(Api::instance()), m_speaker([](const QString &text) { sayAsync(text); }),
      m_clock([] {
          return std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
              .count();
      }) {
    // A word saved anywhere is a card due now. The card being answered (turned over, or its
    // grade on the way) is left alone: the reload waits until it is done.
    auto waiting = std::make_shared<QMetaObject::Connection>();
    if (m_api)
        connect(m_api, &Api::wordsSaved, this, [this, waiting] {
            if (!m_revealed && !m_busy) {
                load();
                return;
            }
            if (*waiting) return;
            *waiting = connect(this, &ReviewScreenState::changed, this, [this, waiting] {
                if (m_revealed || m_busy) return;
                disconnect(*waiting);
                *waiting = {};
                load();
            });
        });
    load();
}

ReviewScreenState::~ReviewScreenState() = default;

QString ReviewScreenState::quotedSentence() const {
    if (!hasCard() || m_cards.first().sourceSentence.isEmpty()) return {};
    return u'"' + m_cards.first().sourceSentence + u'"';
}

QString ReviewScreenState::subtitle() const {
    if (m_cards.isEmpty()) return QStringLiteral("Bạn đã ôn hết hôm nay 🎉");
    const qint64 n = m_dueToday ? std::max<qint64>(*m_dueToday, 0) : m_cards.size();
    return QStringLiteral("%1 thẻ cần ôn hôm nay").arg(n);
}

int ReviewScreenState::ringGoal() const {
    const qint64 due = std::max<qint64>(m_dueToday.value_or(0), 0);
    return int(std::max<qint64>(m_reviewed + due, 1));
}

QVariantList ReviewScreenState::grades() {
    return {gradeRow("forgot", QStringLiteral("Quên"), QStringLiteral("<10 phút"), "danger"),
            gradeRow("hard", QStringLiteral("Khó"), {}, "warning"),
            gradeRow("ok", QStringLiteral("Ổn"), {}, "success"),
            gradeRow("easy", QStringLiteral("Dễ"), {}, "info")};
}

void ReviewScreenState::load() {
    loadAsync();
}

QCoro::Task<> ReviewScreenState::loadAsync() {
    // Only the latest load may land: an older one that answers late is dropped.
    const quint64 serial = ++m_loadSerial;
    m_loading = true;
    m_error.clear();
    emit changed();

    QPointer self(this);
    try {
        if (!m_api) throw TransportError("no client");
        QPointer<Api> api = m_api;
        Json cards = co_await api->dueCards();
        if (!self || serial != m_loadSerial) co_return;
        if (!api) throw TransportError("no client");
        Json stats = co_await api->stats();
        if (!self || serial != m_loadSerial) co_return;

        m_cards = review::readCards(cards);
        m_hasStats = true;
        m_dueToday = review::wholeAt(stats, "dueToday");
        m_streak = int(std::max<qint64>(review::wholeAt(stats, "streak").value_or(0), 0));
        m_revealed = false;
        m_loading = false;
        m_done = m_cards.isEmpty();
        m_celebrate = m_done && m_lastLoadHadCards;
        m_lastLoadHadCards = !m_done;
        emit changed();
        co_return;
    } catch (...) {
        if (!self || serial != m_loadSerial) co_return;
    }
    m_error = kLoadFailed;
    m_loading = false;
    emit changed();
}

void ReviewScreenState::reveal() {
    if (m_revealed || m_loading || m_cards.isEmpty()) return;
    // A light haptic tick belongs here; desktops have none.
    m_revealed = true;
    emit changed();
}

void ReviewScreenState::grade(const QString &grade) {
    gradeAsync(grade);
}

QCoro::Task<> ReviewScreenState::gradeAsync(QString grade) {
    // A grade belongs to the card whose answer shows: the next card takes none before it is turned,
    // however soon after the last grade a press arrives.
    if (m_busy || m_loading || m_cards.isEmpty() || !m_revealed) co_return;
    // No rebuild: the card stays as it is while the grade travels.
    m_busy = true;
    const QString id = m_cards.first().id;

    QPointer self(this);
    try {
        if (!m_api) throw TransportError("no client");
        (void)co_await m_api->review(id, grade);
    } catch (...) {
        if (!self) co_return;
        m_busy = false;
        emit notice(kGradeFailed, int(kGradeFailedNotice.count()));
        co_return;
    }
    if (!self) co_return;
    m_busy = false;
    // A reload since may have replaced the queue; only the graded card leaves it.
    if (m_cards.isEmpty() || m_cards.first().id != id) co_return;
    m_cards.removeFirst();
    m_revealed = false;
    ++m_reviewed;
    emit changed();
    // A medium haptic tick belongs here; desktops have none.
    if (m_cards.isEmpty()) load();
}

void ReviewScreenState::gradeAt(int index) {
    const QVariantList rows = grades();
    if (index < 0 || index >= rows.size()) return;
    grade(rows[index].toMap().value(QStringLiteral("grade")).toString());
}

void ReviewScreenState::swipe(double velocityX) {
    if (!std::isfinite(velocityX) || std::abs(velocityX) < kSwipeSpeed) return;
    if (!m_revealed) {
        reveal();
        return;
    }
    grade(velocityX >= 0 ? QStringLiteral("ok") : QStringLiteral("hard"));
}

void ReviewScreenState::dragBegan(double x) {
    m_drag = {{m_clock(), x}};
}

void ReviewScreenState::dragMoved(double x) {
    if (m_drag.isEmpty()) return;
    const qint64 now = m_clock();
    m_drag.append({now, x});
    // Only the last window counts, and the sample just before it.
    while (m_drag.size() > 2 && m_drag[1].ms <= now - kSwipeWindow.count())
        m_drag.removeFirst();
}

void ReviewScreenState::dragEnded() {
    if (m_drag.isEmpty()) return;
    const QList<DragSample> samples = std::exchange(m_drag, {});
    swipe(swipeSpeed(samples, m_clock()));
}

double ReviewScreenState::swipeSpeed(const QList<DragSample> &samples, qint64 endMs) {
    if (samples.isEmpty()) return 0;
    const qint64 from = endMs - kSwipeWindow.count();
    // The latest sample at or before the window's start, else the drag's first.
    qsizetype ref = 0;
    for (qsizetype i = 0; i < samples.size(); ++i)
        if (samples[i].ms <= from) ref = i;
    const DragSample &start = samples[ref];
    const DragSample &last = samples.last();
    const qint64 span = endMs - start.ms;
    if (span <= 0) return 0;
    return (last.x - start.x) * 1000.0 / double(span);
}

void ReviewScreenState::speak() {
    if (!hasCard() || !m_speaker) return;
    m_speaker(term());
}

bool ReviewScreenState::editsText(QObject *item) {
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

bool ReviewScreenState::takesSpace(QObject *item) {
    return editsText(item) || (item && item->inherits("QQuickAbstractButton"));
}

} // namespace orvi
