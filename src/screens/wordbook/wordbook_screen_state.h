#pragma once

#include "vocab_list_model.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>

namespace orvi {

class Api;
class TextToSpeech;

// The wordbook tab: the saved words, the search, deleting, the selection of the side-by-side
// detail, and the screen's own speech engine.
//
// The words come page by page: the first page shows at once, the others are appended below in
// the background. A reload (pull-to-refresh, F5, a word saved anywhere) starts again from the
// first page; each page it brings replaces the part of the list it covers, so the list changes
// row by row and the words not reloaded yet stay below. A delete waits out its notice, which
// offers to undo it, before it reaches the service.
class WordbookScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(VocabListModel *words READ words CONSTANT)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY changed)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY changed)
    Q_PROPERTY(QVariantMap shownWord READ shownWord NOTIFY changed)
    Q_PROPERTY(bool hasShownWord READ hasShownWord NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(bool pageFailed READ pageFailed NOTIFY changed)
    Q_PROPERTY(QString searchNote READ searchNote NOTIFY changed)
    Q_PROPERTY(QString undoText READ undoText NOTIFY changed)
public:
    static constexpr std::chrono::milliseconds kFailedDeleteNotice{4000};
    static constexpr std::chrono::milliseconds kUndoNotice{4000};
    // How long quitting waits for a delete still on its way.
    static constexpr std::chrono::milliseconds kQuitWait{3000};
    static inline const QString kLoadFailed = QStringLiteral("Không tải được sổ từ.");
    static inline const QString kDeleteFailed = QStringLiteral("Xoá thất bại — tải lại.");
    static inline const QString kLoadingMore = QStringLiteral("Đang tải thêm từ…");

    // Starts loading at once.
    explicit WordbookScreenState(QObject *parent = nullptr);
    // Tells the speech engine to stop.
    ~WordbookScreenState() override;

    VocabListModel *words() { return &m_words; }
    QString query() const { return m_query; }
    // Filters as typed.
    void setQuery(const QString &query);
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    bool refreshing() const { return m_refreshing; }
    // "{n} từ đã lưu", n counting all the learner's words (the service's count), not only those
    // loaded or shown; nothing until a list has loaded.
    QString subtitle() const;
    // More pages are on their way.
    bool loadingMore() const { return m_paging; }
    // A page after the first failed: the list ends with a retry row.
    bool pageFailed() const { return m_pageFailed; }
    // Under the search field while a search cannot yet see every word.
    QString searchNote() const;
    // "Đã xoá "{term}"" while a delete can still be undone; empty otherwise.
    QString undoText() const;
    // The window is expanded or large: list and detail side by side.
    bool wide() const { return m_wide; }
    void setWide(bool wide);
    QString selectedId() const { return m_selectedId; }
    // The word the side-by-side detail shows: the selected one if the search shows it, else the
    // first shown.
    QVariantMap shownWord() const;
    bool hasShownWord() const { return shownRow() >= 0; }
    int itemCount() const { return int(m_items.size()); }

    Q_INVOKABLE void load();
    // Pull-to-refresh and F5: a reload whose spinner shows until it ends.
    Q_INVOKABLE void refresh();
    // Narrow: asks for the word's page; wide: selects it.
    Q_INVOKABLE void openAt(int row);
    // Takes the row away at once; the service hears of it when the undo notice ends.
    Q_INVOKABLE void deleteAt(int row);
    // "Hoàn tác": the word goes back where it was, and the service never hears of the delete.
    Q_INVOKABLE void undoDelete();
    // Sends the delete still waiting on its notice now; quitting waits a little for its answer.
    Q_INVOKABLE void flushPendingDelete(bool wait = false);
    // The retry row: loads the page that failed, and on from there.
    Q_INVOKABLE void retryPage();
    Q_INVOKABLE void speak(const QString &term);

    // For tests: how long the failed-delete notice stands before the reload.
    void setFailedDeleteDelay(std::chrono::milliseconds delay) { m_failedDeleteDelay = delay; }
    std::chrono::milliseconds failedDeleteDelay() const { return m_failedDeleteDelay; }
    // For tests: how long a delete can be undone.
    void setUndoWindow(std::chrono::milliseconds window) { m_undo.setInterval(window); }
    std::chrono::milliseconds undoWindow() const { return m_undo.intervalAsDuration(); }
    // For tests: the words of a page.
    void setPageSize(int size) { m_pageSize = size; }

    // Whether the item taking the keys is one that edits text, where Delete and the arrows belong
    // to the text.
    Q_INVOKABLE static bool editsText(QObject *item);

signals:
    void changed();
    // A transient notice; 0 ms for the usual time.
    void notice(const QString &text, int ms);
    // Narrow windows open a word as a page of its own, titled with its term.
    void pageRequested(const QString &title, const QVariantMap &word);

private:
    struct PendingDelete {
        WordPtr word;
        QString afterId; // the word above it, empty when it was the first
        qsizetype index = 0;
        bool selected = false;
    };

    QCoro::Task<> loadAsync(QList<WordPtr> prefix, QString cursor);
    QCoro::Task<> deleteAsync(WordPtr word);
    QCoro::Task<> speakAsync(QString term);
    void wordsSaved(const QString &id);
    void commitPending();
    void applyPages(bool complete);
    bool hidden(const WordPtr &word, quint64 serial) const;
    void refilter();
    int shownRow() const;

    QPointer<Api> m_api;
    std::unique_ptr<TextToSpeech> m_tts;
    QList<WordPtr> m_items;
    VocabListModel m_words;
    QString m_query;
    bool m_loading = true;
    QString m_error;
    bool m_refreshing = false;
    bool m_wide = false;
    QString m_selectedId;
    quint64 m_loadSerial = 0;
    std::chrono::milliseconds m_failedDeleteDelay = kFailedDeleteNotice;
    int m_pageSize = 500;
    bool m_listed = false;  // a list has loaded once
    qint64 m_total = -1;    // the service's count, less the deletes it has not heard of
    QList<WordPtr> m_pages; // the words of the running load so far, as the service sent them
    QString m_cursor;       // where the failed page starts
    bool m_paging = false;
    bool m_pageFailed = false;
    std::optional<PendingDelete> m_pending;
    QTimer m_undo;
    // Words this screen deleted that pages of older loads may still hold, with the last load
    // that may hold them (every load while the delete is on its way).
    QHash<QString, quint64> m_gone;
    // What the list shows, by place in the items, and the items it was taken from.
    QList<qsizetype> m_shownAt;
    quint64 m_itemsVersion = 0; // every change of the items
    quint64 m_shownVersion = std::numeric_limits<quint64>::max();
    // A search that changes the list in more runs than this lays it out afresh.
    static constexpr int kSearchRuns = 8;
};

} // namespace orvi
