#include "wordbook_screen_state.h"

#include "api.h"
#include "api_exception.h"
#include "text_to_speech.h"
#include "word_record.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QEventLoop>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>

namespace orvi {

namespace {

// A delete that outlives the screen (the shell dropped it, the application quits): nothing but
// the client and the id, and `done` when the service has answered or failed.
QCoro::Task<> sendDelete(QPointer<Api> api, QString id, std::function<void()> done) {
    try {
        if (api) co_await api->deleteVocab(id);
    } catch (...) {
    }
    if (done) done();
}

} // namespace

WordbookScreenState::WordbookScreenState(QObject *parent)
    : QObject(parent), m_api(Api::instance()), m_tts(TextToSpeech::create()), m_words(this) {
    m_undo.setSingleShot(true);
    m_undo.setInterval(kUndoNotice);
    connect(&m_undo, &QTimer::timeout, this, [this] { commitPending(); });
    if (m_api) connect(m_api, &Api::wordsSaved, this, [this](const QString &id) { wordsSaved(id); });
    // The last delete must reach the service before the event loop is gone.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { flushPendingDelete(true); });
    load();
}

WordbookScreenState::~WordbookScreenState() {
    if (m_tts) m_tts->stop();
    // The shell dropped its screens: the word goes now, not never.
    if (m_pending) sendDelete(m_api, m_pending->word->id, {});
}

void WordbookScreenState::setQuery(const QString &query) {
    if (query == m_query) return;
    m_query = query;
    refilter();
    emit changed();
}

QString WordbookScreenState::subtitle() const {
    if (!m_listed) return {};
    return QStringLiteral("%1 từ đã lưu").arg(std::max<qint64>(m_total, 0));
}

QString WordbookScreenState::searchNote() const {
    return m_paging && !m_query.isEmpty() ? kLoadingMore : QString();
}

QString WordbookScreenState::undoText() const {
    return m_pending ? QStringLiteral("Đã xoá \"%1\"").arg(m_pending->word->term) : QString();
}

void WordbookScreenState::setWide(bool wide) {
    if (wide == m_wide) return;
    m_wide = wide;
    emit changed();
}

void WordbookScreenState::refilter() {
    const QString q = m_query.toLower();
    QList<WordPtr> shown;
    QList<qsizetype> at; // where each shown word stands in the items
    if (q.isEmpty()) {
        shown = m_items;
    } else {
        shown.reserve(m_items.size());
        for (qsizetype i = 0; i < m_items.size(); ++i)
            if (m_items[i]->matches(q)) {
                shown.append(m_items[i]);
                at.append(i);
            }
    }
    if (q.isEmpty()) {
        at.resize(m_items.size());
        std::iota(at.begin(), at.end(), qsizetype(0));
    }
    // The items unchanged, only the search: both lists follow the items' order, so the runs of
    // rows that go and come are counted in one walk, and a search that scatters them over a large
    // list lays it out afresh without hashing every id twice.
    if (m_shownVersion == m_itemsVersion) {
        int runs = 0;
        bool removing = false, inserting = false;
        for (qsizetype i = 0, j = 0; (i < m_shownAt.size() || j < at.size()) && runs <= kSearchRuns;) {
            const bool gone = j == at.size() || (i < m_shownAt.size() && m_shownAt[i] < at[j]);
            const bool come = !gone && (i == m_shownAt.size() || at[j] < m_shownAt[i]);
            runs += (gone && !removing) + (come && !inserting);
            removing = gone;
            inserting = come;
            if (gone)
                ++i;
            else if (come)
                ++j;
            else
                ++i, ++j;
        }
        if (runs > kSearchRuns) {
            m_words.resetTo(shown);
            m_shownAt = std::move(at);
            return;
        }
    }
    m_words.setWords(shown);
    m_shownAt = std::move(at);
    m_shownVersion = m_itemsVersion;
}

int WordbookScreenState::shownRow() const {
    const QList<WordPtr> &shown = m_words.words();
    if (shown.isEmpty()) return -1;
    if (!m_selectedId.isEmpty())
        for (qsizetype i = 0; i < shown.size(); ++i)
            if (shown[i]->id == m_selectedId) return int(i);
    return 0;
}

QVariantMap WordbookScreenState::shownWord() const {
    const WordPtr word = m_words.at(shownRow());
    return word ? toVariant(word->record).toMap() : QVariantMap();
}

void WordbookScreenState::load() {
    loadAsync({}, {});
}

void WordbookScreenState::refresh() {
    if (m_refreshing) return;
    m_refreshing = true;
    load();
}

void WordbookScreenState::retryPage() {
    if (!m_pageFailed) return;
    loadAsync(m_pages, m_cursor);
}

void WordbookScreenState::wordsSaved(const QString &id) {
    // Saved again while its delete could still be undone: the learner wants it after all.
    if (m_pending && !id.isEmpty() && m_pending->word->id == id) undoDelete();
    m_gone.remove(id);
    load();
}

bool WordbookScreenState::hidden(const WordPtr &word, quint64 serial) const {
    if (m_pending && m_pending->word->id == word->id) return true;
    const auto gone = m_gone.constFind(word->id);
    return gone != m_gone.cend() && serial <= *gone;
}

void WordbookScreenState::applyPages(bool complete) {
    QList<WordPtr> next;
    next.reserve(std::max(m_items.size(), m_pages.size()));
    QSet<QString> reloaded;
    reloaded.reserve(m_pages.size());
    for (const WordPtr &word : std::as_const(m_pages)) {
        if (reloaded.contains(word->id)) continue; // a word on two pages shows once
        reloaded.insert(word->id);
        if (!hidden(word, m_loadSerial)) next.append(word);
    }
    if (!complete) {
        // The words below the last reloaded one that the list already had stay until their own
        // page comes; those above it that the pages no longer hold are gone.
        QHash<QString, qsizetype> at;
        at.reserve(m_items.size());
        for (qsizetype i = 0; i < m_items.size(); ++i)
            at.insert(m_items[i]->id, i);
        qsizetype anchor = -1;
        for (qsizetype i = m_pages.size() - 1; i >= 0 && anchor < 0; --i)
            anchor = at.value(m_pages[i]->id, -1);
        for (qsizetype i = anchor + 1; i < m_items.size(); ++i)
            if (!reloaded.contains(m_items[i]->id)) next.append(m_items[i]);
    }
    m_items = std::move(next);
    ++m_itemsVersion;
    if (!m_selectedId.isEmpty() && std::none_of(m_items.cbegin(), m_items.cend(),
                                                [this](const WordPtr &w) { return w->id == m_selectedId; }))
        m_selectedId.clear();
    refilter();
}

QCoro::Task<> WordbookScreenState::loadAsync(QList<WordPtr> prefix, QString cursor) {
    const quint64 serial = ++m_loadSerial;
    const bool first = cursor.isEmpty();
    // Loading stays as it is, so a reload keeps the current list on screen.
    m_error.clear();
    m_pageFailed = false;
    m_pages = std::move(prefix);
    if (!first) m_paging = true;
    emit changed();

    QPointer self(this);
    QPointer<Api> api = m_api;
    for (bool firstPage = first;; firstPage = false) {
        QList<WordPtr> items;
        qint64 total = -1;
        QString next;
        bool failed = false;
        try {
            if (!api) throw TransportError("no client");
            const Json page = co_await api->vocabPage(cursor, m_pageSize);
            for (const Json &record : page["items"]) {
                if (!record.is_object()) throw ShapeError("a word that is not an object");
                items.append(Word::from(record));
            }
            if (page["total"].is_number_integer()) total = page["total"].get<qint64>();
            if (page["next"].is_string()) next = QString::fromStdString(page["next"].get<std::string>());
        } catch (...) {
            failed = true; // the server's own message is not shown
        }
        if (!self || serial != m_loadSerial) co_return; // gone, or a later load answers instead
        if (failed) {
            if (firstPage) {
                m_error = kLoadFailed;
                m_loading = false;
            } else {
                // The words shown stay; the list ends with a retry row.
                m_pageFailed = true;
                m_cursor = cursor;
            }
            m_paging = false;
            m_refreshing = false;
            refilter();
            emit changed();
            co_return;
        }
        m_pages.append(items);
        // A cursor that does not move would ask for the same page for ever.
        if (next == cursor || items.isEmpty()) next.clear();
        const bool complete = next.isEmpty();
        if (firstPage) {
            // The service counts words whose delete still waits on its notice.
            m_total = total >= 0 ? total - (m_pending ? 1 : 0) : -1;
            m_listed = true;
            m_loading = false;
            m_refreshing = false; // the spinner ends with the first page; the rest come quietly
        }
        applyPages(complete);
        if (complete) {
            // All loaded: the list is the count, whatever happened since the first answer.
            m_total = m_items.size();
            for (auto it = m_gone.begin(); it != m_gone.end();)
                it = *it < serial ? m_gone.erase(it) : std::next(it);
        } else if (m_total < 0) {
            m_total = m_items.size();
        }
        m_paging = !complete;
        emit changed();
        if (complete) co_return;
        cursor = next;
        // The frame that shows this page goes out before the next page is asked for.
        QTimer turn;
        turn.setSingleShot(true);
        turn.start(0);
        co_await turn;
        if (!self || serial != m_loadSerial) co_return;
    }
}

void WordbookScreenState::openAt(int row) {
    const WordPtr word = m_words.at(row);
    if (!word) return;
    if (!m_wide) {
        emit pageRequested(word->term, toVariant(word->record).toMap());
        return;
    }
    if (word->id == m_selectedId) return;
    m_selectedId = word->id;
    emit changed();
}

void WordbookScreenState::deleteAt(int row) {
    const WordPtr word = m_words.at(row);
    if (!word) return;
    // One notice at a time: the delete it stood for can no longer be undone, so it goes now.
    commitPending();
    // A medium haptic tick belongs here; desktops have none.
    PendingDelete pending;
    pending.word = word;
    pending.selected = m_selectedId == word->id;
    pending.index = -1;
    for (qsizetype i = 0; i < m_items.size() && pending.index < 0; ++i)
        if (m_items[i]->rawId == word->rawId) pending.index = i;
    if (pending.index > 0) pending.afterId = m_items[pending.index - 1]->id;
    m_items.removeIf([&word](const WordPtr &item) { return item->rawId == word->rawId; });
    ++m_itemsVersion;
    if (pending.selected) m_selectedId.clear();
    m_pending = std::move(pending);
    if (m_total > 0) --m_total;
    m_undo.start();
    refilter();
    emit changed();
}

void WordbookScreenState::undoDelete() {
    if (!m_pending) return;
    m_undo.stop();
    const PendingDelete pending = std::move(*m_pending);
    m_pending.reset();
    // Back under the word it was under, or where it stood when that one has gone too.
    qsizetype at = std::clamp<qsizetype>(pending.index, 0, m_items.size());
    if (pending.afterId.isEmpty()) {
        at = 0;
    } else {
        for (qsizetype i = 0; i < m_items.size(); ++i)
            if (m_items[i]->id == pending.afterId) {
                at = i + 1;
                break;
            }
    }
    m_items.insert(at, pending.word);
    ++m_itemsVersion;
    if (pending.selected) m_selectedId = pending.word->id;
    if (m_total >= 0) ++m_total;
    refilter();
    emit changed();
}

void WordbookScreenState::commitPending() {
    if (!m_pending) return;
    m_undo.stop();
    const WordPtr word = m_pending->word;
    m_pending.reset();
    m_gone.insert(word->id, std::numeric_limits<quint64>::max());
    emit changed();
    deleteAsync(word);
}

void WordbookScreenState::flushPendingDelete(bool wait) {
    if (!m_pending) return;
    m_undo.stop();
    const QString id = m_pending->word->id;
    m_pending.reset();
    emit changed();
    if (!wait) {
        sendDelete(m_api, id, {});
        return;
    }
    auto loop = std::make_shared<QEventLoop>();
    auto answered = std::make_shared<bool>(false);
    std::weak_ptr<QEventLoop> waiting = loop;
    sendDelete(m_api, id, [waiting, answered] {
        *answered = true;
        if (auto l = waiting.lock()) l->quit();
    });
    if (*answered) return;
    QTimer::singleShot(kQuitWait, loop.get(), &QEventLoop::quit);
    loop->exec();
}

QCoro::Task<> WordbookScreenState::deleteAsync(WordPtr word) {
    QPointer self(this);
    bool ok = true;
    try {
        if (!m_api) throw TransportError("no client");
        co_await m_api->deleteVocab(word->id);
    } catch (...) {
        ok = false;
    }
    if (!self) co_return;
    if (ok) {
        // Loads from now on never see it; the ones running may still.
        if (m_gone.contains(word->id)) m_gone.insert(word->id, m_loadSerial);
        co_return;
    }
    m_gone.remove(word->id);
    emit notice(kDeleteFailed, int(m_failedDeleteDelay.count()));
    // The reload brings the word back once the notice has been read.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(m_failedDeleteDelay);
    co_await timer;
    if (!self) co_return;
    load();
}

void WordbookScreenState::speak(const QString &term) {
    speakAsync(term);
}

QCoro::Task<> WordbookScreenState::speakAsync(QString term) {
    QPointer self(this);
    try {
        if (!m_tts) co_return;
        co_await m_tts->setLanguage(QStringLiteral("en-US"));
        if (!self) co_return;
        m_tts->say(term);
    } catch (...) {
    }
}

bool WordbookScreenState::editsText(QObject *item) {
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

} // namespace orvi
