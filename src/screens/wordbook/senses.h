#pragma once

#include "json.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace orvi::senses {

// At most this many numbered group cards, across all parts of speech.
inline constexpr int kMaxCards = 8;

// The Vietnamese label of a part of speech: trimmed and lower case, looked up in the table, any
// other value returned itself; empty for an empty value.
QString posLabel(const QString &pos);

// Flat senses are shown when there are 4 or more, or 1 to 3 whose first has a labelled part of
// speech.
bool worthShowing(const Json &senses);

// The dictionary answer's flat senses whose `vi` is not blank and groups whose `def` is not blank.
// An element that is not an object throws ShapeError.
struct Kept {
    Json senses = Json::array();
    Json groups = Json::array();
};
Kept keep(const Json &answer);

// The grouped cards in reading order: a heading per part of speech (as received, trimmed, or
// "khác"), then its cards, numbered across all parts, until 8 cards are placed.
struct GroupLine {
    QString heading; // set for a heading line
    int number = 0;  // set for a card line
    Json group;
};
struct GroupLayout {
    QList<GroupLine> lines;
    int hidden = 0; // groups not shown
};
GroupLayout layoutGroups(const Json &groups);

// "… và {k} nghĩa nữa", or nothing when every group shows.
QString moreLine(int hidden);

// What a group card shows: "{n}. ", the title (the Vietnamese meaning, else the definition),
// whether the title is the meaning (semi-bold), the definition under it when both are there, the
// first example in curly quotes, and up to 4 synonym chips ("{w} · {vi}" or "{w}").
QVariantMap groupCard(int number, const Json &group);
// What a flat-sense card shows: "{n}.", the part-of-speech chip label, the meaning, the example.
QVariantMap senseCard(int number, const Json &sense);

// The saved examples: a JSON text holding a list of objects, each with `en` and optionally `vi`.
// Anything else gives none.
QVariantList examples(const Json &value);

} // namespace orvi::senses
