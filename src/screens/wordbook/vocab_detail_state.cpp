/*
 * Drives the saved-word detail view. setVocab() takes the word record from QML and derives its
 * texts and examples. When the term changes, it clears the senses and starts loadSenses(), and a
 * lookup counter lets only the latest request fill m_senses and m_groups. layOut() rebuilds the
 * card lists after each change, and groups take priority over flat senses.
 */
#include "vocab_detail_state.h"

#include "api.h"
#include "api_exception.h"
#include "senses.h"
#include "word_record.h"

namespace orvi {

VocabDetailState::VocabDetailState(QObject *parent) : QObject(parent), m_api(Api::instance()) {}

void VocabDetailState::setVocab(const QVariantMap &vocab) {
    // Before the first call the record is always applied, even when it equals the default empty
    // map.
    if (m_started && vocab == m_vocab) return;
    m_vocab = vocab;
    m_record = fromVariant(vocab);
    if (!m_record.is_object()) m_record = Json::object();
    m_examples = senses::examples(m_record.contains("examples") ? m_record["examples"] : Json());
    const QString term = textAt(m_record, "term");
    const bool newTerm = !m_started || term != m_term;
    m_started = true;
    m_term = term;
    // When only other fields changed, the texts and examples refresh while the kept senses and any
    // lookup in flight stay as they are.
    if (!newTerm) {
        emit changed();
        return;
    }
    m_senses = Json::array();
    m_groups = Json::array();
    layOut();
    // An answer still on its way belongs to the previous word.
    const quint64 lookup = ++m_lookup;
    // An empty term never starts a lookup, so loading goes false at once and no senses show.
    m_loading = !term.isEmpty();
    emit changed();
    if (!term.isEmpty()) loadSenses(lookup, term);
}

QCoro::Task<> VocabDetailState::loadSenses(quint64 lookup, QString term) {
    QPointer self(this);
    senses::Kept kept;
    try {
        if (!m_api) throw TransportError("no client");
        const Json answer = co_await m_api->dictLookupRich(term);
        kept = senses::keep(answer);
    } catch (...) {
        // Any failure, including a malformed answer rejected by keep(), leaves both lists empty
        // and ends loading.
        kept = {}; // the senses section is simply absent
    }
    // The coroutine resumes after the await; a destroyed object or a newer term means this answer
    // is dropped.
    if (!self || lookup != m_lookup) co_return;
    m_senses = std::move(kept.senses);
    m_groups = std::move(kept.groups);
    m_loading = false;
    layOut();
    emit changed();
}

QString VocabDetailState::ipa() const {
    return textAt(m_record, "ipa");
}

QString VocabDetailState::meaning() const {
    return textAt(m_record, "meaningVi");
}

QString VocabDetailState::quote() const {
    const QString sentence = textAt(m_record, "sourceSentence");
    return sentence.isEmpty() ? QString() : QStringLiteral("\"%1\"").arg(sentence);
}

bool VocabDetailState::showSenses() const {
    return !m_loading && m_groups.empty() && senses::worthShowing(m_senses);
}

void VocabDetailState::layOut() {
    m_groupLines.clear();
    m_moreLine.clear();
    m_senseCards.clear();
    // Flat senses are laid out only when there are no groups, since showSenses() also requires
    // m_groups to be empty.
    if (showGroups()) {
        const senses::GroupLayout layout = senses::layoutGroups(m_groups);
        for (const senses::GroupLine &line : layout.lines) {
            if (!line.heading.isEmpty())
                m_groupLines.append(QVariantMap{{QStringLiteral("heading"), line.heading}});
            else
                m_groupLines.append(senses::groupCard(line.number, line.group));
        }
        m_moreLine = senses::moreLine(layout.hidden);
    } else if (showSenses()) {
        int number = 0;
        for (const Json &sense : m_senses)
            m_senseCards.append(senses::senseCard(++number, sense));
    }
}

} // namespace orvi
