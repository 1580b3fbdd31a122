#pragma once

#include "json.h"
#include "page_return.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace orvi {

class Api;

// One class the learner has joined: its materials, the word sets assigned to the learner, and
// its tests, a test not yet done opening as a page of its own.
class ClassDetailState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString classId READ classId WRITE setClassId NOTIFY changed)
    // Told when this page closes.
    Q_PROPERTY(PageReturn *returnTo READ returnTo WRITE setReturnTo NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // Maps of title, body and link ("🔗 {url}"), each empty when it is not shown.
    Q_PROPERTY(QVariantList materials READ materials NOTIFY changed)
    // Maps of title and subtitle.
    Q_PROPERTY(QVariantList assignments READ assignments NOTIFY changed)
    // Maps of tag, title, subtitle and done.
    Q_PROPERTY(QVariantList tests READ tests NOTIFY changed)
public:
    static inline const QString kLoadFailed = QStringLiteral("Không mở được lớp.");
    static inline const QString kUntitled = QStringLiteral("Lớp học");
    static inline const QString kUntitledTest = QStringLiteral("Bài KT");

    explicit ClassDetailState(QObject *parent = nullptr);
    // The class screen hears that the page has closed.
    ~ClassDetailState() override;

    QString classId() const { return m_classId; }
    void setClassId(const QString &id);
    PageReturn *returnTo() const { return m_returnTo; }
    void setReturnTo(PageReturn *ret);
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    bool refreshing() const { return m_refreshing; }
    QString title() const;
    QVariantList materials() const { return m_materials; }
    QVariantList assignments() const { return m_assignments; }
    QVariantList tests() const { return m_tests; }

    Q_INVOKABLE void load();
    Q_INVOKABLE void refresh();
    // A test already done does nothing; another asks for the test page, and the class is
    // loaded again when that page closes with a submitted test.
    Q_INVOKABLE void openTest(int index);

    // Whether the item taking the keys edits text, where F5 belongs to the field.
    Q_INVOKABLE static bool editsText(QObject *item);

    // The small label before a test's title.
    static QString tagFor(const Json &type);

    QCoro::Task<> loadAsync();

    // Built from QML: the load starts once the class id is set.
    void classBegin() override {}
    void componentComplete() override { load(); }

signals:
    void changed();
    void testPageRequested(const QString &testId, const QString &title, PageReturn *ret);

private:
    QPointer<Api> m_api;
    QString m_classId;
    QPointer<PageReturn> m_returnTo;
    bool m_loading = true;
    QString m_error;
    bool m_refreshing = false;
    Json m_class;
    Json m_testRecords = Json::array();
    QVariantList m_materials;
    QVariantList m_assignments;
    QVariantList m_tests;
    quint64 m_loadSerial = 0;
};

} // namespace orvi
