#include "class_json.h"

namespace orvi::classes {

QString textOf(const Json &value) {
    if (value.is_null()) return {};
    if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string &>());
    return QString::fromStdString(value.dump());
}

Json valueAt(const Json &record, const char *key) {
    if (!record.is_object()) return nullptr;
    const auto it = record.find(key);
    return it == record.end() ? Json(nullptr) : *it;
}

QString textAt(const Json &record, const char *key) {
    return textOf(valueAt(record, key));
}

QString textOr(const Json &record, const char *key, const QString &fallback) {
    const Json value = valueAt(record, key);
    return value.is_null() ? fallback : textOf(value);
}

QString inserted(const Json &record, const char *key) {
    const Json value = valueAt(record, key);
    return value.is_null() ? QStringLiteral("null") : textOf(value);
}

Json listAt(const Json &record, const char *key) {
    Json value = valueAt(record, key);
    return value.is_array() ? value : Json::array();
}

} // namespace orvi::classes
