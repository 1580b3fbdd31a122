#pragma once

#include "json.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace orvi {

// One exercise record as a card reads it, every key with its default.
struct Exercise {
    QString key; // the record's id as text, or "#{position}" when it has none
    QString type;
    QString skill;
    QString level;
    QString passage;
    QString prompt;
    QString explanation;
    QStringList options; // each element by its text form
    int answer = -1;     // multiple choice: the index of the right option
    QUrl audioUrl;       // empty when there is no clip
    // No usable options, or a multiple-choice answer that is not an index into them.
    bool malformed = false;

    bool isOrder() const { return type == u"order"; }
    bool isListening() const { return skill == u"listening"; }
    QString kindLabel() const;

    static Exercise read(const Json &record, int position);
    // A string as itself, anything else as its JSON text.
    static QString textOf(const Json &value);
};

} // namespace orvi
