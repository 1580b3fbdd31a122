/*
 * Turns the service's JSON answers into Qt values for the settings screen. valueAt and textOf are
 * the building blocks: valueAt gives null for a missing key or a non-object record, and textOf
 * maps null to none, strings to their text and anything else to its JSON dump. textAt joins the
 * two, with empty text as the default. readSettings checks the answer's shape and throws
 * ShapeError before reading anything. It then builds the engine pills and reads the engine and
 * provider from the settings object.
 */
#include "settings_json.h"

#include "api_exception.h"

#include <QVariantMap>

namespace orvi::settings {

Json valueAt(const Json &record, const char *key) {
    if (!record.is_object()) return Json();
    const auto it = record.find(key);
    return it == record.end() ? Json() : *it;
}

std::optional<QString> textOf(const Json &value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    // A number 7 comes back as "7" and an object as its compact JSON, so a field that is not a
    // string still shows something.
    return QString::fromStdString(value.dump());
}

QString textAt(const Json &record, const char *key) {
    return textOf(valueAt(record, key)).value_or(QString());
}

SettingsRecord readSettings(const Json &answer) {
    if (!answer.is_object()) throw ShapeError("settings answer is not an object");
    SettingsRecord out;
    out.settings = valueAt(answer, "settings");
    if (!out.settings.is_null() && !out.settings.is_object()) throw ShapeError("settings is not an object");
    const Json engines = valueAt(answer, "engines");
    if (!engines.is_null() && !engines.is_array()) throw ShapeError("engines is not a list");

    if (engines.is_array())
        for (const Json &engine : engines) {
            // Only a literal JSON true counts; the text "true" or the number 1 leaves the engine
            // marked ✗.
            const bool available = valueAt(engine, "available") == Json(true);
            out.enginePills.append(QVariantMap{
                {QStringLiteral("label"), textAt(engine, "id") + (available ? u" ✓"_qs : u" ✗"_qs)},
                {QStringLiteral("available"), available}});
        }

    if (!out.settings.is_null()) {
        // "auto" is used only when the key is missing or null; an empty string stays empty.
        out.preferredEngine =
            textOf(valueAt(out.settings, "preferredEngine")).value_or(QStringLiteral("auto"));
        out.byoProvider = textOf(valueAt(out.settings, "byoProvider"));
        // An empty provider counts as no provider, so the screen's provider index falls back to
        // the no-key entry.
        if (out.byoProvider && out.byoProvider->isEmpty()) out.byoProvider.reset();
    }
    return out;
}

std::optional<QString> keyInUse(const Json &settings) {
    // byoKey is appended as the service sent it, and is empty when it is missing.
    if (valueAt(settings, "hasByoKey") != Json(true)) return std::nullopt;
    return QStringLiteral("Đang dùng key ") + textAt(settings, "byoKey");
}

QVariantList deviceRows(const Json &devices) {
    QVariantList rows;
    for (const Json &device : devices) {
        const QString id = textAt(device, "deviceId");
        const auto name = textOf(valueAt(device, "name"));
        rows.append(
            QVariantMap{{QStringLiteral("deviceId"), id}, {QStringLiteral("label"), name.value_or(id)}});
    }
    return rows;
}

} // namespace orvi::settings
