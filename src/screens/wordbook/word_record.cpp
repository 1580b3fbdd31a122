/*
 * Converts between the JSON records the server sends and the values QML sees. textOf() and
 * textAt() read a field as display text, and has() reports a present, non-null field. toVariant()
 * and fromVariant() map JSON and QVariant both ways, so a record can go out to QML and come back.
 */
#include "word_record.h"

#include <QVariantList>
#include <QVariantMap>

namespace orvi {

QString textOf(const Json &value) {
    if (value.is_null()) return {};
    if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string &>());
    // Non-string values show as their JSON text: 42 gives "42" and true gives "true".
    return QString::fromStdString(value.dump());
}

QString textAt(const Json &record, const char *key) {
    if (!record.is_object()) return {};
    const auto it = record.find(key);
    return it == record.end() ? QString() : textOf(*it);
}

bool has(const Json &record, const char *key) {
    if (!record.is_object()) return false;
    const auto it = record.find(key);
    // Null counts as absent here, while textAt() gives empty text for both missing and null.
    return it != record.end() && !it->is_null();
}

QVariant toVariant(const Json &value) {
    switch (value.type()) {
    case Json::value_t::object: {
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(QString::fromStdString(it.key()), toVariant(it.value()));
        return map;
    }
    case Json::value_t::array: {
        QVariantList list;
        list.reserve(qsizetype(value.size()));
        for (const Json &element : value)
            list.append(toVariant(element));
        return list;
    }
    case Json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return qlonglong(value.get<std::int64_t>());
    // Unsigned values are kept apart from signed ones, so a large unsigned number keeps its value
    // in QML.
    case Json::value_t::number_unsigned:
        return qulonglong(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return value.get<double>();
    default:
        // Null and any other type become a QVariant holding nullptr, which fromVariant() turns
        // back into JSON null.
        return QVariant::fromValue(nullptr);
    }
}

Json fromVariant(const QVariant &value) {
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return nullptr;
    case QMetaType::QVariantMap: {
        Json object = Json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object[it.key().toStdString()] = fromVariant(it.value());
        return object;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        Json array = Json::array();
        for (const QVariant &element : value.toList())
            array.push_back(fromVariant(element));
        return array;
    }
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
        // Int is widened to 64 bits, so it arrives as a signed JSON integer just as toVariant()
        // produced it.
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        // Any other type that converts to a map but has no text form is read as a map; everything
        // else becomes its QString form, which is empty when it has none.
        if (value.canConvert<QVariantMap>() && !value.canConvert<QString>())
            return fromVariant(value.toMap());
        return value.toString().toStdString();
    }
}

} // namespace orvi
