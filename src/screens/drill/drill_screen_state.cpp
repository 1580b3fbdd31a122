/*
 * Runs the drill tab. startAsync fetches a set from Api into m_items, and showCard builds a
 * QuestionCardState for m_index. Each card's answered and nextRequested signals come back here to
 * tally the score, record wrong cards and advance. The view is derived from m_items and m_index
 * alone: an empty set is setup, an index past the last item is summary. One changed signal
 * announces every change, and QML rereads all properties from it.
 */
#include "drill_screen_state.h"

#include "api.h"
#include "api_exception.h"
#include "drill_review.h"

#include <algorithm>
#include <cmath>

namespace orvi {

namespace {
QVariantMap chip(const QString &value, const QString &label) {
    return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
}
} // namespace

DrillScreenState::DrillScreenState(QObject *parent) : QObject(parent), m_api(Api::instance()) {}

// The card is a child: it goes, with its player, when the screen goes.
DrillScreenState::~DrillScreenState() = default;

void DrillScreenState::setLevel(const QString &level) {
    // Unchanged values emit nothing.
    if (level == m_level) return;
    m_level = level;
    emit changed();
}

void DrillScreenState::setSkill(const QString &skill) {
    if (skill == m_skill) return;
    m_skill = skill;
    emit changed();
}

QString DrillScreenState::view() const {
    if (m_items.empty()) return QStringLiteral("setup");
    // After next moves past the last question, m_index equals count, which selects the summary.
    return m_index < count() ? QStringLiteral("runner") : QStringLiteral("summary");
}

int DrillScreenState::percent() const {
    // max(…, 1) avoids dividing by zero, so with nothing answered the percent is 0; 2 of 3 gives
    // 66.67, rounded to 67.
    const double share = double(m_correct) / double(std::max(m_answered, 1)) * 100.0;
    return int(std::round(share));
}

QString DrillScreenState::score() const {
    return QStringLiteral("%1/%2").arg(m_correct).arg(m_answered);
}

QString DrillScreenState::scoreLine() const {
    const int p = percent();
    return QStringLiteral("Đúng %1%. ").arg(p) +
           (p >= 70 ? QStringLiteral("Tốt lắm!") : QStringLiteral("Luyện thêm nhé!"));
}

QString DrillScreenState::scoreTone() const {
    const int p = percent();
    if (p >= 70) return QStringLiteral("high");
    if (p < 40) return QStringLiteral("low");
    return QStringLiteral("mid");
}

QString DrillScreenState::shortSetNote() const {
    // Empty on the setup view and for a full set; a set of 7 items gives the note with 7 and 10.
    if (m_items.empty() || count() >= kSetSize) return {};
    return QStringLiteral("Bộ này chỉ có %1 câu: ngân hàng chưa có đủ %2 câu khác nhau cho lựa chọn này.")
        .arg(count())
        .arg(kSetSize);
}

QVariantList DrillScreenState::levels() {
    return {
        chip({}, QStringLiteral("Mọi trình độ")),         chip(QStringLiteral("A1"), QStringLiteral("A1")),
        chip(QStringLiteral("A2"), QStringLiteral("A2")), chip(QStringLiteral("B1"), QStringLiteral("B1")),
        chip(QStringLiteral("B2"), QStringLiteral("B2")), chip(QStringLiteral("C1"), QStringLiteral("C1"))};
}

QVariantList DrillScreenState::skills() {
    return {chip({}, QStringLiteral("Tất cả")),
            chip(QStringLiteral("grammar"), QStringLiteral("Ngữ pháp")),
            chip(QStringLiteral("vocab"), QStringLiteral("Từ vựng")),
            chip(QStringLiteral("order"), QStringLiteral("Sắp xếp câu")),
            chip(QStringLiteral("reading"), QStringLiteral("Đọc hiểu")),
            chip(QStringLiteral("listening"), QStringLiteral("Nghe hiểu"))};
}

void DrillScreenState::start() {
    startAsync();
}

QCoro::Task<> DrillScreenState::startAsync() {
    // A second start while a fetch runs is ignored.
    if (m_loading) co_return;
    m_loading = true;
    m_error.clear();
    emit changed();

    QPointer self(this);
    try {
        if (!m_api) throw TransportError("no client");
        Json items = co_await m_api->exercises(m_level, m_skill);
        // The screen may have been destroyed during the await.
        if (!self) co_return;
        m_items = std::move(items);
        // Score and wrong cards reset only when a new set has arrived.
        m_index = 0;
        m_answered = 0;
        m_correct = 0;
        m_wrong.clear();
        m_loading = false;
        showCard();
        emit changed();
        co_return;
    } catch (...) {
        // A failure after destruction touches nothing.
        if (!self) co_return;
    }
    // What was on show stays; the message waits on the setup view.
    m_loading = false;
    m_error = kLoadFailed;
    emit changed();
}

void DrillScreenState::chooseAnother() {
    if (m_items.empty()) return;
    // Emptying the items returns the view to setup; m_answered, m_correct and m_wrong remain until
    // the next successful start.
    m_items = Json::array();
    m_index = 0;
    showCard();
    emit changed();
}

void DrillScreenState::next() {
    // No-op once on the summary.
    if (m_index >= count()) return;
    ++m_index;
    showCard();
    emit changed();
}

void DrillScreenState::onAnswered(bool right) {
    ++m_answered;
    if (right) ++m_correct;
    emit changed();
}

void DrillScreenState::showCard() {
    // Deleted later: the view still holds the old card until it hears of the new one.
    if (m_card) {
        m_card->retire();
        m_card->deleteLater();
    }
    m_card = nullptr;
    // On setup and summary no card exists, so card() is null.
    if (m_index >= count()) return;
    // The last flag is true only for the final index, e.g. index 9 of 10.
    auto *card = new QuestionCardState(Exercise::read(m_items[size_t(m_index)], m_index), m_index, count(),
                                       m_index + 1 >= count(), this);
    connect(card, &QuestionCardState::answered, this, [this, card](bool right) {
        // Signals from a card that has been replaced are ignored, so they neither score nor
        // advance.
        if (card != m_card) return;
        if (!right) m_wrong.append(drillWrongCard(*card));
        onAnswered(right);
    });
    connect(card, &QuestionCardState::nextRequested, this, [this, card] {
        if (card == m_card) next();
    });
    m_card = card;
}

bool DrillScreenState::editsText(QObject *item) {
    // Matches by Qt Quick class name, covering subclasses such as text fields built on these
    // items.
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

bool DrillScreenState::takesSpace(QObject *item) {
    // Buttons also take Space, so the drill's Space shortcut yields to them.
    return editsText(item) || (item && item->inherits("QQuickAbstractButton"));
}

} // namespace orvi
