#pragma once

#include "json.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvi {

// One due card as the review shows it.
struct ReviewCard {
    QString id;
    QString term;
    QString ipa;
    QString meaningVi;
    QString sourceSentence;

    // Null when the record lacks what a card needs to be shown and graded (an id, a term).
    static std::optional<ReviewCard> read(const Json &card);
};

// Reading the due cards and the statistics the review is given.
namespace review {

// The due cards that can be shown, in the answer's order; records that cannot are left out.
QList<ReviewCard> readCards(const Json &cards);
// The whole part of a number, within ±1e9; nothing for a missing or non-numeric value.
std::optional<qint64> wholeAt(const Json &record, const char *key);

} // namespace review

} // namespace orvi
