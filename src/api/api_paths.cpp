/*
 * Builds path segments and query values for requests, and makes the first shape checks on decoded
 * answers. Each check returns the part it accepts and throws ShapeError otherwise, naming the
 * expected shape in the message.
 */
#include "api_paths.h"

#include "api_exception.h"

#include <QUrl>

namespace orvi {

QString pathSegment(const QString &id) {
    // Qt's HTTP stack decodes "%2E" and then removes dot segments, so no encoding keeps these
    // in place: refuse them rather than reach another resource.
    if (id == u"." || id == u"..")
        throw ShapeError("identifier \"" + id.toStdString() + "\" cannot stand in a path");
    // The encoded output is ASCII, so Latin-1 decoding is exact; e.g. "a b" becomes "a%20b".
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString formEncode(const QString &value) {
    // Spaces become "+" only after encoding, and a literal "+" is already "%2B", so the two stay
    // apart: "a+b c" becomes "a%2Bb+c".
    return QString::fromLatin1(QUrl::toPercentEncoding(value).replace("%20", "+"));
}

Json expectObject(Json answer) {
    if (!answer.is_object()) throw ShapeError("expected an object, got " + std::string(answer.type_name()));
    return answer;
}

Json listUnder(const Json &answer, const char *key) {
    if (!answer.is_object()) throw ShapeError("expected an object holding \"" + std::string(key) + "\"");
    const auto it = answer.find(key);
    if (it == answer.end() || !it->is_array())
        throw ShapeError("expected a list under \"" + std::string(key) + "\"");
    return *it;
}

Json listUnderOrEmpty(const Json &answer, const char *key) {
    if (!answer.is_object()) throw ShapeError("expected an object holding \"" + std::string(key) + "\"");
    const auto it = answer.find(key);
    // Missing and null both give an empty list; any other non-list still throws.
    if (it == answer.end() || it->is_null()) return Json::array();
    if (!it->is_array()) throw ShapeError("expected a list under \"" + std::string(key) + "\"");
    return *it;
}

} // namespace orvi
