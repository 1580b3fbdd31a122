#pragma once

#include "vocab_list_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>

namespace orvi {

class Api;
class TextToSpeech;

// The wordbook tab: the saved words, the search, deleting, the selection of the side-by-side
// detail, and the screen's own speech engine.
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
public:
    static constexpr std::chrono::milliseconds kFailedDeleteNotice{4000};
    static inline const QString kLoadFailed = QStringLiteral("Không tải được sổ từ.");
    static inline const QString kDeleteFailed = QStringLiteral("Xoá thất bại — tải lại.");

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
    // "{n} từ đã lưu", n counting every loaded word, not only those the search shows.
    QString subtitle() const;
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
    Q_INVOKABLE void deleteAt(int row);
    Q_INVOKABLE void speak(const QString &term);

    // For tests: how long the failed-delete notice stands before the reload.
    void setFailedDeleteDelay(std::chrono::milliseconds delay) { m_failedDeleteDelay = delay; }
    std::chrono::milliseconds failedDeleteDelay() const { return m_failedDeleteDelay; }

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
    QCoro::Task<> loadAsync();
    QCoro::Task<> deleteAsync(WordPtr word);
    QCoro::Task<> speakAsync(QString term);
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
};

} // namespace orvi
