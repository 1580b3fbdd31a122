#pragma once

#include "json.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>

namespace orvi {

class Api;

// Draws words from all of the learner's words, not only the newest page: a random page of the
// service's count, then a random word of that page. Pages are fetched in order as far as a draw
// needs and kept for the draws after it.
class WordDraw : public QObject {
    Q_OBJECT
public:
    // Picks an index below the bound.
    using Picker = std::function<int(int bound)>;

    explicit WordDraw(QObject *parent = nullptr);

    void setApi(Api *api);
    void setPageSize(int size) { m_pageSize = size; }
    // The first page again, and the count; throws what the request throws.
    QCoro::Task<> start();
    // Words kept from here on come from a new first page (a word was saved).
    void forget() { m_stale = true; }
    bool stale() const { return m_stale; }
    // All the learner's words by the service's count (the words loaded when it gives none).
    qint64 total() const;
    bool empty() const { return total() <= 0; }
    // The word at a place in the newest-first order, when its page is loaded already.
    const Json *loadedAt(qint64 index) const;
    // A place drawn with `pick`: a page, then a word of it.
    qint64 drawIndex(const Picker &pick) const;
    // The word at that place, loading the pages before it. A page that fails, or a place past
    // the words there are now (some were deleted), gives a word of those loaded instead.
    QCoro::Task<Json> wordAt(qint64 index, Picker pick);

private:
    QPointer<Api> m_api;
    int m_pageSize = 500;
    Json m_words = Json::array(); // term and ipa of each word loaded, newest first
    qint64 m_total = -1;
    QString m_next;
    bool m_stale = false;
};

} // namespace orvi
