#pragma once

#include "json.h"

#include <QString>
#include <QVariantList>
#include <optional>

// Reading the settings record, the learner's profile and the linked devices the service sends.
namespace orvi::settings {

// The value under `key`, or null when it is missing or the record is not an object.
Json valueAt(const Json &record, const char *key);
// A value as the learner reads it: texts as they are, other values as JSON, none when missing.
std::optional<QString> textOf(const Json &value);
// The value under `key` as textOf reads it, empty when it is missing.
QString textAt(const Json &record, const char *key);

// The settings answer: the stored settings (null when there are none yet), the engine pills
// ({label "{id} ✓|✗", available}), the engine in use ("auto" when unset) and the own key's
// provider (none when unset or empty).
struct SettingsRecord {
    Json settings;
    QVariantList enginePills;
    QString preferredEngine = QStringLiteral("auto");
    std::optional<QString> byoProvider;
};
// Throws ShapeError when the answer, its settings or its engines have the wrong kind.
SettingsRecord readSettings(const Json &answer);

// The key line: "Đang dùng key {byoKey}" when the settings say there is one, else nothing.
std::optional<QString> keyInUse(const Json &settings);

// The linked devices as rows {deviceId, label}; a device without a name is labelled by its id.
QVariantList deviceRows(const Json &devices);

} // namespace orvi::settings
