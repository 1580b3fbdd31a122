#include "wordbook_screen_state.h"

#include "api.h"
#include "api_exception.h"
#include "text_to_speech.h"
#include "word_record.h"

#include <QCoroTimer>
#include <QTimer>

namespace orvi {

WordbookScreenState::WordbookScreenState(QObject *parent)
    : QObject(parent), m_api(Api::instance()), m_tts(TextToSpeech::create()), m_words(this) {
    load();
}

WordbookScreenState::~WordbookScreenState() {
    if (m_tts) m_tts->stop();
}

void WordbookScreenState::setQuery(const QString &query) {
    if (query == m_query) return;
    m_query = query;
    refilter();
    emit changed();
}

QString WordbookScreenState::subtitle() const {
    return QStringLiteral("%1 từ đã lưu").arg(m_items.size());
}

void WordbookScreenState::setWide(bool wide) {
    if (wide == m_wide) return;
    m_wide = wide;
    emit changed();
}

void WordbookScreenState::refilter() {
    const QString q = m_query.toLower();
    if (q.isEmpty()) {
        m_words.setWords(m_items);
        return;
    }
    QList<WordPtr> shown;
    shown.reserve(m_items.size());
    for (const WordPtr &word : std::as_const(m_items))
        if (word->matches(q)) shown.append(word);
    m_words.setWords(shown);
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
    loadAsync();
}

void WordbookScreenState::refresh() {
    if (m_refreshing) return;
    m_refreshing = true;
    load();
}

QCoro::Task<> WordbookScreenState::loadAsync() {
    const quint64 serial = ++m_loadSerial;
    // Loading stays as it is, so a reload keeps the current list on screen.
    m_error.clear();
    emit changed();

    QPointer self(this);
    QList<WordPtr> items;
    bool failed = false;
    try {
        if (!m_api) throw TransportError("no client");
        const Json list = co_await m_api->vocab();
        for (const Json &record : list) {
            if (!record.is_object()) throw ShapeError("a word that is not an object");
            items.append(Word::from(record));
        }
    } catch (...) {
        failed = true; // the server's own message is not shown
    }
    if (!self || serial != m_loadSerial) co_return; // gone, or a later load answers instead
    if (failed)
        m_error = kLoadFailed;
    else
        m_items = std::move(items);
    m_loading = false;
    m_refreshing = false;
    refilter();
    emit changed();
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
    // A medium haptic tick belongs here; desktops have none.
    m_items.removeIf([&word](const WordPtr &item) { return item->rawId == word->rawId; });
    if (m_selectedId == word->id) m_selectedId.clear();
    refilter();
    emit changed();
    deleteAsync(word);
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
        emit notice(QStringLiteral("Đã xoá \"%1\"").arg(word->term), 0);
        co_return;
    }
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
