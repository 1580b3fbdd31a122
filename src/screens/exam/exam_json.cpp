/*
 * Reads loosely typed exam JSON into display text: numbers go through numberText and other values
 * through textForm. Missing or mistyped keys give empty text or an empty list rather than errors.
 */
#include "exam_json.h"

#include <QHash>
#include <QStringList>
#include <charconv>
#include <string>

namespace orvi::exam {

QString numberText(const Json &number) {
    // Integers, signed or unsigned, skip the floating path and print without decimals, so 7 stays
    // "7".
    if (number.is_number_integer()) return QString::number(number.get<qint64>());
    if (number.is_number_unsigned()) return QString::number(number.get<quint64>());
    const double value = number.get<double>();
    // Fixed notation, shortest digits that read back; scores never need an exponent.
    char buffer[400];
    // Without a precision, to_chars gives the shortest fixed digits that read back: 6.5 gives
    // "6.5" and 7.0 gives "7", which gets ".0" below.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc()) return QString::number(value);
    std::string out(buffer, end);
    if (out.find('.') == std::string::npos) out += ".0";
    return QString::fromStdString(out);
}

QString textForm(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number()) return numberText(value);
    if (value.is_null()) return {};
    return QString::fromStdString(value.dump());
}

bool isPublished(const Json &paper) {
    const auto it = paper.find("published");
    if (it == paper.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    // The number 1 or 1.0 counts, as does true; the string "1" and the number 2 do not.
    return it->is_number() && it->get<double>() == 1.0;
}

QString paperSubtitle(const Json &paper) {
    QStringList parts;
    // A null or empty level drops out; a numeric level shows as its number, so 2 gives "2".
    if (const auto it = paper.find("targetLevel"); it != paper.end() && !it->is_null()) {
        const QString level = textForm(*it);
        if (!level.isEmpty()) parts << level;
    }
    if (const auto it = paper.find("timeLimitMin"); it != paper.end() && it->is_number())
        parts << QStringLiteral("%1 phút").arg(numberText(*it));
    return parts.join(QStringLiteral(" · "));
}

QString scoreKeyLabel(const QString &key) {
    static const QHash<QString, QString> labels{{QStringLiteral("listening"), QStringLiteral("Nghe")},
                                                {QStringLiteral("reading"), QStringLiteral("Đọc")},
                                                {QStringLiteral("writing"), QStringLiteral("Viết")},
                                                {QStringLiteral("speaking"), QStringLiteral("Nói")},
                                                {QStringLiteral("total"), QStringLiteral("Tổng")},
                                                {QStringLiteral("overall"), QStringLiteral("Overall")}};
    // Unknown keys such as "grammar" come back unchanged.
    return labels.value(key, key);
}

QString textAt(const Json &o, const char *key) {
    if (!o.is_object()) return {};
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

const Json &listAt(const Json &o, const char *key) {
    // A static empty array, so the returned reference stays valid after a miss; a hit refers into
    // o and lives only as long as o.
    static const Json empty = Json::array();
    if (!o.is_object()) return empty;
    const auto it = o.find(key);
    return it != o.end() && it->is_array() ? *it : empty;
}

} // namespace orvi::exam
