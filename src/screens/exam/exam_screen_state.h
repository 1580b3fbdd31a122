#pragma once

#include "exam_paper_model.h"
#include "json.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace orvi {

class Api;
class BrowserLauncher;

// The mock-exam tab: the papers of one exam type, one attempt on one page, and its scores.
// Shows the result while scores are set, else the paper while one runs, else the list.
class ExamScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString type READ type NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // One map per listed paper: id (text), title, subtitle.
    Q_PROPERTY(QVariantList papers READ papers NOTIFY changed)
    // The list of the chosen type came and holds no paper ("Chưa có đề cho loại này.").
    Q_PROPERTY(bool noPapers READ noPapers NOTIFY changed)
    // "list", "taking" or "result"
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString paperTitle READ paperTitle NOTIFY changed)
    Q_PROPERTY(bool hasAttempt READ hasAttempt NOTIFY changed)
    Q_PROPERTY(ExamPaperModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(QString scoreTitle READ scoreTitle NOTIFY changed)
    // One map per numeric score entry, in the object's order: key, label, value.
    Q_PROPERTY(QVariantList scoreRows READ scoreRows NOTIFY changed)
    Q_PROPERTY(QString webBase READ webBase WRITE setWebBase NOTIFY changed)
    // The look back at a marked paper (see exam_review.h): objective questions, wrong first,
    // and each task's rubric.
    Q_PROPERTY(QVariantList reviewQuestions READ reviewQuestions NOTIFY changed)
    Q_PROPERTY(QVariantList reviewTasks READ reviewTasks NOTIFY changed)
    // The back arrow of a paper with answers asks first.
    Q_PROPERTY(bool askingToLeave READ askingToLeave NOTIFY changed)
public:
    static inline const QString kListFailed = QStringLiteral("Không tải được danh sách đề. Kiểm tra mạng.");
    static inline const QString kStartFailed = QStringLiteral("Không mở được đề.");
    static inline const QString kSubmitFailed = QStringLiteral("Lỗi chấm bài.");
    static inline const QString kSubmitNotice = QStringLiteral("Lỗi chấm bài, thử lại.");
    static constexpr int kNoticeMs = 4000;

    explicit ExamScreenState(QObject *parent = nullptr);
    ~ExamScreenState() override;

    QString type() const { return m_type; }
    bool loading() const { return m_loading; }
    QString error() const { return m_error.value_or(QString()); }
    std::optional<QString> errorValue() const { return m_error; }
    QVariantList papers() const;
    bool noPapers() const { return !m_loading && m_papersType == m_type && m_papers.empty(); }
    QString view() const;
    QString paperTitle() const;
    bool hasPaper() const { return m_paper.has_value(); }
    bool hasAttempt() const { return m_attemptId.has_value(); }
    std::optional<QString> attemptId() const { return m_attemptId; }
    ExamPaperModel *rows() { return &m_rows; }
    const Json &answers() const { return m_rows.answers(); }
    bool submitting() const { return m_submitting; }
    bool hasScores() const { return m_scores.has_value(); }
    QString scoreTitle() const;
    QVariantList scoreRows() const;
    QVariantList reviewQuestions() const;
    QVariantList reviewTasks() const;
    QString webBase() const { return m_webBase; }
    void setWebBase(const QString &base);
    // Some question holds an answer that is not empty text.
    bool hasAnswers() const;
    bool askingToLeave() const { return m_askingToLeave; }

    Q_INVOKABLE void loadPapers();
    // A chip: the type becomes `type` and its papers load.
    Q_INVOKABLE void selectType(const QString &type);
    Q_INVOKABLE void start(const QString &paperId);
    Q_INVOKABLE void submit();
    Q_INVOKABLE void backToList();
    // The back arrow: back to the list, or first the question when answers would be lost.
    Q_INVOKABLE void leave();
    // "Ở lại": the question goes, the paper stays.
    Q_INVOKABLE void stay();
    // A page of the web site ("/orvi/web/...") in a browser.
    Q_INVOKABLE void openUrl(const QString &path);
    Q_INVOKABLE void choose(const QString &questionId, int option) { m_rows.choose(questionId, option); }
    Q_INVOKABLE void clearChoice(const QString &questionId) { m_rows.clearChoice(questionId); }
    Q_INVOKABLE void setText(const QString &questionId, const QString &raw) {
        m_rows.setText(questionId, raw);
    }

    QCoro::Task<> loadPapersAsync();
    QCoro::Task<> startAsync(QString paperId);
    QCoro::Task<> submitAsync();

    void classBegin() override {}
    void componentComplete() override { loadPapers(); }

signals:
    void changed();
    // A transient notice for `ms` milliseconds.
    void notice(const QString &text, int ms);

private:
    QPointer<Api> m_api;
    QString m_type = QStringLiteral("toeic");
    bool m_loading = false;
    std::optional<QString> m_error;
    Json m_papers = Json::array();
    QString m_papersType; // the type m_papers were listed for; none before the first list
    bool m_askingToLeave = false;
    std::optional<Json> m_paper;
    std::optional<QString> m_attemptId;
    ExamPaperModel m_rows;
    bool m_submitting = false;
    std::optional<Json> m_scores;
    Json m_review; // the submission's review, null when it had none
    QString m_webBase;
    std::unique_ptr<BrowserLauncher> m_launcher;
    // Answers to an older list request are dropped: each load counts up.
    int m_listRequest = 0;
};

} // namespace orvi
