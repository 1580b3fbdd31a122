/*
 * Turns a dictionary lookup answer into the cards the word detail screen shows. keep() filters the
 * answer's flat senses and sense groups. layoutGroups() orders the groups under part-of-speech
 * headings and caps them, and groupCard(), senseCard() and moreLine() build each card's display
 * values. posLabel() and worthShowing() decide how flat senses are labelled and whether they
 * appear, and examples() reads the saved examples, which are stored as JSON text.
 */
#include "senses.h"

#include "api_exception.h"
#include "word_record.h"

#include <QHash>
#include <QStringList>

namespace orvi::senses {

namespace {

QString trimmedAt(const Json &record, const char *key) {
    return textAt(record, key).trimmed();
}

} // namespace

QString posLabel(const QString &pos) {
    static const QHash<QString, QString> labels{
        {QStringLiteral("n"), QStringLiteral("danh từ")},
        {QStringLiteral("noun"), QStringLiteral("danh từ")},
        {QStringLiteral("v"), QStringLiteral("động từ")},
        {QStringLiteral("verb"), QStringLiteral("động từ")},
        {QStringLiteral("adj"), QStringLiteral("tính từ")},
        {QStringLiteral("a"), QStringLiteral("tính từ")},
        {QStringLiteral("adv"), QStringLiteral("trạng từ")},
        {QStringLiteral("prep"), QStringLiteral("giới từ")},
        {QStringLiteral("pron"), QStringLiteral("đại từ")},
        {QStringLiteral("conj"), QStringLiteral("liên từ")},
        {QStringLiteral("int"), QStringLiteral("thán từ")},
        {QStringLiteral("interj"), QStringLiteral("thán từ")},
        {QStringLiteral("det"), QStringLiteral("hạn định từ")},
        {QStringLiteral("phr"), QStringLiteral("cụm từ")},
        {QStringLiteral("idiom"), QStringLiteral("thành ngữ")},
        {QStringLiteral("abbr"), QStringLiteral("viết tắt")},
    };
    // An unknown key falls back to the normalised key itself: " Noun" gives "danh từ", while
    // "Gerund" gives "gerund".
    const QString key = pos.trimmed().toLower();
    return labels.value(key, key);
}

bool worthShowing(const Json &senses) {
    if (!senses.is_array() || senses.empty()) return false;
    // With 1 to 3 senses, an unknown but non-blank pos still counts, since posLabel() returns it
    // unchanged.
    if (senses.size() >= 4) return true;
    return !posLabel(textAt(senses.front(), "pos")).isEmpty();
}

Kept keep(const Json &answer) {
    Kept kept;
    // A missing or non-object entry is treated as empty, so both lists come back empty rather than
    // throwing.
    const Json entry = answer.is_object() && answer.contains("entry") && answer["entry"].is_object()
                           ? answer["entry"]
                           : Json::object();
    auto listAt = [&entry](const char *key) {
        const auto it = entry.find(key);
        // A missing or non-array list reads as empty; only a bad element inside a real array
        // throws.
        return it != entry.end() && it->is_array() ? *it : Json::array();
    };
    for (const Json &sense : listAt("senses")) {
        if (!sense.is_object()) throw ShapeError("a sense that is not an object");
        if (!trimmedAt(sense, "vi").isEmpty()) kept.senses.push_back(sense);
    }
    for (const Json &group : listAt("senseGroups")) {
        if (!group.is_object()) throw ShapeError("a sense group that is not an object");
        if (!trimmedAt(group, "def").isEmpty()) kept.groups.push_back(group);
    }
    return kept;
}

GroupLayout layoutGroups(const Json &groups) {
    GroupLayout layout;
    if (!groups.is_array()) return layout;
    // Parts of speech in the order they first occur, each with its groups in list order.
    QStringList order;
    QHash<QString, QList<const Json *>> byPos;
    for (const Json &group : groups) {
        QString pos = trimmedAt(group, "pos");
        // All groups without a pos share one "khác" heading, placed where the first of them
        // occurs.
        if (pos.isEmpty()) pos = QStringLiteral("khác");
        if (!byPos.contains(pos)) order.append(pos);
        // The pointers stay valid because `groups` is a const reference that outlives this call.
        byPos[pos].append(&group);
    }
    int placed = 0;
    for (const QString &pos : std::as_const(order)) {
        // A heading is added only while a card can still follow it, and every pos has at least one
        // group, so no heading is left without cards.
        if (placed >= kMaxCards) break;
        layout.lines.append({pos, 0, Json()});
        for (const Json *group : std::as_const(byPos[pos])) {
            if (placed >= kMaxCards) break;
            ++placed;
            layout.lines.append({QString(), placed, *group});
        }
    }
    // Example: 11 groups with 8 placed gives hidden = 3, which moreLine() shows as "… và 3 nghĩa
    // nữa".
    layout.hidden = int(groups.size()) - placed;
    return layout;
}

QString moreLine(int hidden) {
    return hidden > 0 ? QStringLiteral("… và %1 nghĩa nữa").arg(hidden) : QString();
}

QVariantMap groupCard(int number, const Json &group) {
    const QString vi = trimmedAt(group, "vi");
    const QString def = trimmedAt(group, "def");
    QString example;
    if (const auto ex = group.find("ex"); ex != group.end() && ex->is_array())
        for (const Json &sentence : *ex)
            if (const QString text = textOf(sentence).trimmed(); !text.isEmpty()) {
                example = QStringLiteral("“%1”").arg(text);
                break;
            }
    QStringList chips;
    if (const auto syn = group.find("syn"); syn != group.end() && syn->is_array())
        for (const Json &synonym : *syn) {
            const QString w = trimmedAt(synonym, "w");
            // A synonym without a `w` is skipped and does not count toward the four chips.
            if (w.isEmpty()) continue;
            const QString wVi = trimmedAt(synonym, "vi");
            chips.append(wVi.isEmpty() ? w : w + QStringLiteral(" · ") + wVi);
            if (chips.size() == 4) break;
        }
    return {
        {QStringLiteral("number"), QStringLiteral("%1. ").arg(number)},
        {QStringLiteral("title"), vi.isEmpty() ? def : vi},
        {QStringLiteral("titleIsMeaning"), !vi.isEmpty()},
        {QStringLiteral("definition"), vi.isEmpty() ? QString() : def},
        {QStringLiteral("example"), example},
        {QStringLiteral("synonyms"), chips},
    };
}

QVariantMap senseCard(int number, const Json &sense) {
    QString en, enVi;
    if (const auto ex = sense.find("example"); ex != sense.end() && ex->is_object()) {
        en = trimmedAt(*ex, "en");
        // The Vietnamese translation is read only alongside an English example, so a translation
        // on its own shows nothing.
        if (!en.isEmpty()) enVi = trimmedAt(*ex, "vi");
    }
    return {
        {QStringLiteral("number"), QStringLiteral("%1.").arg(number)},
        {QStringLiteral("label"), posLabel(textAt(sense, "pos"))},
        {QStringLiteral("meaning"), trimmedAt(sense, "vi")},
        {QStringLiteral("exampleEn"), en},
        {QStringLiteral("exampleVi"), enVi},
    };
}

QVariantList examples(const Json &value) {
    // The examples arrive as a JSON string, not an array; an empty string gives none.
    if (!value.is_string() || value.get_ref<const std::string &>().empty()) return {};
    const Json parsed = Json::parse(value.get_ref<const std::string &>(), nullptr, false);
    if (!parsed.is_array()) return {}; // also what text that is not JSON parses to
    QVariantList out;
    for (const Json &example : parsed) {
        // One bad element discards the whole list rather than showing part of it; an `en` that is
        // null counts as missing through has().
        if (!example.is_object() || !has(example, "en")) return {};
        out.append(QVariantMap{{QStringLiteral("en"), textAt(example, "en")},
                               {QStringLiteral("vi"), textAt(example, "vi")}});
    }
    return out;
}

} // namespace orvi::senses
