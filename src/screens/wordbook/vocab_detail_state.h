#pragma once

#include "json.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace orvi {

class Api;

// One saved word in full: its texts, its dictionary senses (looked up afresh for each new term)
// and its saved examples.
class VocabDetailState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap vocab READ vocab WRITE setVocab NOTIFY changed)
    Q_PROPERTY(QString term READ term NOTIFY changed)
    Q_PROPERTY(QString ipa READ ipa NOTIFY changed)
    Q_PROPERTY(QString meaning READ meaning NOTIFY changed)
    Q_PROPERTY(QString quote READ quote NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool showGroups READ showGroups NOTIFY changed)
    Q_PROPERTY(bool showSenses READ showSenses NOTIFY changed)
    Q_PROPERTY(QVariantList groupLines READ groupLines NOTIFY changed)
    Q_PROPERTY(QString moreLine READ moreLine NOTIFY changed)
    Q_PROPERTY(QVariantList senseCards READ senseCards NOTIFY changed)
    Q_PROPERTY(QVariantList examples READ examples NOTIFY changed)
public:
    explicit VocabDetailState(QObject *parent = nullptr);

    QVariantMap vocab() const { return m_vocab; }
    // A word with a different term empties the senses and looks them up; the same term keeps them.
    void setVocab(const QVariantMap &vocab);

    QString term() const { return m_term; }
    QString ipa() const;     // empty when the word has none
    QString meaning() const; // empty when missing
    QString quote() const;   // "\"{sourceSentence}\"", empty without one
    bool loading() const { return m_loading; }
    bool showGroups() const { return !m_loading && !m_groups.empty(); }
    bool showSenses() const;
    QVariantList groupLines() const { return m_groupLines; }
    QString moreLine() const { return m_moreLine; }
    QVariantList senseCards() const { return m_senseCards; }
    QVariantList examples() const { return m_examples; }

    const Json &senses() const { return m_senses; }
    const Json &groups() const { return m_groups; }

signals:
    void changed();

private:
    QCoro::Task<> loadSenses(quint64 lookup, QString term);
    // Works out the cards from the kept senses and groups.
    void layOut();

    QPointer<Api> m_api;
    QVariantMap m_vocab;
    Json m_record = Json::object();
    QString m_term;
    bool m_started = false;
    Json m_senses = Json::array();
    Json m_groups = Json::array();
    QVariantList m_examples;
    QVariantList m_groupLines;
    QString m_moreLine;
    QVariantList m_senseCards;
    bool m_loading = true;
    quint64 m_lookup = 0; // the lookup whose answer may fill the senses
};

} // namespace orvi
