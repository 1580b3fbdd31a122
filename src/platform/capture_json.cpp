/*
 * Turns the service's JSON answers into CaptureResult values and status text. It accepts answers
 * that are not objects, lack a field or hold null there. Missing fields become empty text, or no
 * IPA, instead of failures.
 */
#include "capture_json.h"

#include <QList>

namespace orvi::capture {

namespace {
const QString kNothingRead = QStringLiteral("(không nhận diện được văn bản)");
} // namespace

std::optional<QString> fieldText(const Json &answer, const char *key) {
    if (!answer.is_object()) return std::nullopt;
    const auto it = answer.find(key);
    if (it == answer.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    // A number or an object is kept as its JSON text; for example, 3 becomes "3".
    return QString::fromStdString(it->dump());
}

bool looksLikeWord(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    // Any white space inside the trimmed text, such as between two words, makes it not a word.
    for (QChar c : t)
        if (c.isSpace()) return false;
    // Characters as the learner counts them: an accented letter or an emoji is one.
    return t.toUcs4().size() <= 40;
}

CaptureResult translationResult(const QString &text, bool word, const Json &answer) {
    return {text,
            fieldText(answer, "translation").value_or(QString()),
            fieldText(answer, "ipa"),
            word,
            QStringLiteral("clipboard"),
            std::nullopt};
}

CaptureResult ocrResult(const Json &answer) {
    // The trimmed OCR text, not the translation, decides whether the result counts as a word.
    const QString text = fieldText(answer, "text").value_or(QString()).trimmed();
    const QString translation = fieldText(answer, "translation").value_or(QString());
    return {text,
            translation.isEmpty() ? kNothingRead : translation,
            std::nullopt,
            looksLikeWord(text),
            QStringLiteral("screen"),
            std::nullopt};
}

QString savedStatus(const Json &answer) {
    // Only a boolean true counts; a missing field, or the string "true", gives the newly-saved
    // text.
    const auto deduped = answer.find("deduped");
    return deduped != answer.end() && deduped->is_boolean() && deduped->get<bool>()
               ? QStringLiteral("✓ Đã có trong sổ từ")
               : QStringLiteral("✓ Đã lưu — sẽ nhắc ôn lại!");
}

} // namespace orvi::capture
