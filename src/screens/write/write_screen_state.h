#pragma once

#include "issue_list_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace orvi {

class Api;

// The writing assistant: the editor text, the check against the service, the issues with their
// marking in the editor, and the fixes.
class WriteScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The editor's text; the view reports every change of it. A fix changes it from here and
    // tells the view with textReplaced().
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString checkedText READ checkedText NOTIFY changed)
    Q_PROPERTY(IssueListModel *issues READ issues CONSTANT)
    Q_PROPERTY(int issueCount READ issueCount NOTIFY changed)
    Q_PROPERTY(QString badge READ badge NOTIFY changed)
    Q_PROPERTY(int selected READ selected NOTIFY changed)
    Q_PROPERTY(int wordCount READ wordCount NOTIFY changed)
    Q_PROPERTY(QString wordCountLabel READ wordCountLabel NOTIFY changed)
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY changed)
    Q_PROPERTY(bool allClear READ allClear NOTIFY changed)
    // What the editor marks: [{start, end, color, background}], in text order.
    Q_PROPERTY(QVariantList marks READ marks NOTIFY changed)
public:
    explicit WriteScreenState(QObject *parent = nullptr);

    QString text() const { return m_text; }
    // Any change of the text drops every issue until the next check; the caret and the
    // selection are not the text and keep them.
    void setText(const QString &text);
    bool checking() const { return m_checking; }
    QString error() const { return m_error; }
    QString checkedText() const { return m_checkedText; }
    IssueListModel *issues() { return &m_issues; }
    int issueCount() const { return int(m_issues.records().size()); }
    QString badge() const { return QString::number(issueCount()); }
    int selected() const { return m_issues.selected(); }
    int wordCount() const;
    QString wordCountLabel() const;
    bool canCheck() const;
    bool allClear() const;
    QVariantList marks() const;

    Q_INVOKABLE void check();
    QCoro::Task<> checkAsync();
    Q_INVOKABLE void select(int index);
    Q_INVOKABLE void apply(int index);
    Q_INVOKABLE void applyAll();
    // Puts the text on the clipboard and asks for the notice.
    Q_INVOKABLE void copyText();

    static QString failedMessage();
    static QString changedMessage();

signals:
    void changed();
    // The editor shows `text` with the caret at `caret`.
    void textReplaced(const QString &text, int caret);
    // A transient notice at the bottom of the window.
    void notice(const QString &text);

private:
    void replaceText(const QString &text, int caret);

    QPointer<Api> m_api;
    QString m_text;
    bool m_checking = false;
    QString m_error;
    QString m_checkedText;
    QString m_clearText; // the text of the last check, when its answer held no issue
    IssueListModel m_issues;
};

} // namespace orvi
