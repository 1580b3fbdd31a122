/*
 * Draws a random word from the learner's whole vocabulary and fetches its pages only as a draw
 * needs them. start() must run first: it replaces the kept words with the first page and records
 * the service's count and the next cursor. drawIndex picks a place within that count. wordAt then
 * fetches pages in order until the place is loaded, and keeps only the term and IPA of each word.
 * forget only marks the list stale, and the caller runs start() again.
 */
#include "word_draw.h"

#include "api.h"

#include <algorithm>
#include <limits>

namespace orvi {

WordDraw::WordDraw(QObject *parent) : QObject(parent) {}

void WordDraw::setApi(Api *api) {
    m_api = api;
}

namespace {
// What the speaking tab reads of a word, and nothing else: thousands of them are kept.
void keep(Json &into, const Json &items) {
    if (!items.is_array()) return;
    for (const Json &item : items) {
        // Items without a term are skipped, so places count only the words that were kept; a
        // missing ipa is stored as null.
        if (!item.is_object() || !item.contains("term")) continue;
        Json word = Json::object();
        word["term"] = item["term"];
        word["ipa"] = item.value("ipa", Json());
        into.push_back(std::move(word));
    }
}

QString nextOf(const Json &page) {
    const auto it = page.find("next");
    return it != page.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}
} // namespace

QCoro::Task<> WordDraw::start() {
    QPointer self(this);
    if (!m_api) throw std::runtime_error("no client");
    const Json page = co_await m_api->vocabPage(QString(), m_pageSize);
    if (!self) co_return;
    m_words = Json::array();
    keep(m_words, page["items"]);
    const Json total = page.value("total", Json());
    // A count that is not an integer is stored as -1, so total() falls back to the number of words
    // loaded.
    m_total = total.is_number_integer() ? total.get<qint64>() : -1;
    m_next = nextOf(page);
    m_stale = false;
}

qint64 WordDraw::total() const {
    const qint64 loaded = qint64(m_words.size());
    // The count is trusted only while pages remain: a count of 1200 with 500 loaded and a cursor
    // gives 1200, but with no cursor the words actually loaded are the total.
    return m_total >= 0 && !m_next.isEmpty() ? std::max(m_total, loaded) : loaded;
}

const Json *WordDraw::loadedAt(qint64 index) const {
    return index >= 0 && index < qint64(m_words.size()) ? &m_words[size_t(index)] : nullptr;
}

qint64 WordDraw::drawIndex(const Picker &pick) const {
    const qint64 n = total();
    if (n <= 0) return -1;
    // With n = 1200 and pages of 500 there are 3 pages and the last holds 200, so picking page 2
    // and then a word below 200 gives places 1000 to 1199; a pick out of range falls back to 0.
    const qint64 pages = (n + m_pageSize - 1) / m_pageSize;
    // One page: one pick, of the word.
    qint64 page = pages > 1 ? pick(int(pages)) : 0;
    if (page < 0 || page >= pages) page = 0;
    const qint64 size = std::min<qint64>(m_pageSize, n - page * m_pageSize);
    qint64 word = pick(int(size));
    if (word < 0 || word >= size) word = 0;
    return page * m_pageSize + word;
}

QCoro::Task<Json> WordDraw::wordAt(qint64 index, Picker pick) {
    QPointer self(this);
    while (index >= qint64(m_words.size()) && !m_next.isEmpty() && m_api) {
        const QString cursor = m_next;
        Json page;
        try {
            page = co_await m_api->vocabPage(cursor, m_pageSize);
        } catch (...) {
            break;
        }
        if (!self) co_return Json();
        // Pages that a new first page replaced meanwhile are no longer ours to append.
        if (m_next != cursor) continue;
        keep(m_words, page["items"]);
        m_next = nextOf(page);
        // A cursor that comes back unchanged, or a page without items, ends the loading so the
        // loop cannot keep asking for the same page.
        if (m_next == cursor || page["items"].empty()) m_next.clear();
    }
    if (!self || m_words.empty()) co_return Json();
    if (const Json *word = loadedAt(index)) co_return *word;
    // The place is past the loaded words, because a page failed or words were deleted, so a random
    // loaded word is taken; the bound is capped at int's range.
    int i = pick(int(std::min<size_t>(m_words.size(), size_t(std::numeric_limits<int>::max()))));
    if (i < 0 || i >= int(m_words.size())) i = 0;
    co_return m_words[size_t(i)];
}

} // namespace orvi
