// The catalogue of server operations: each forms its path and body, waits for the request
// and unpacks the answer. None retries, caches or catches.
#include "api.h"
#include "api_exception.h"
#include "api_paths.h"

namespace orvi {

namespace {
// Converts to UTF-8, because the JSON body holds std::string.
std::string s(const QString &text) {
    return text.toStdString();
}
// Throws ShapeError for "." or "..", so an operation given such an id fails before any request is
// sent.
QString seg(const QString &id) {
    return pathSegment(id);
}

// Never throws: a non-object answer and a missing key both read as null, e.g. valueOf({"a":1},
// "b") and valueOf([1], "a") are null. This lets lookups chain through missing levels.
Json valueOf(const Json &answer, const char *key) {
    if (!answer.is_object()) return Json();
    const auto it = answer.find(key);
    return it == answer.end() ? Json() : *it;
}
} // namespace

// The code key is sent only when non-empty, so a first attempt goes without it and a retry after a
// second-factor demand carries it. Whatever sits under accessToken, null included, goes to
// saveToken, and any failure there reaches the caller.
QCoro::Task<> Api::login(QString email, QString password, QString code) {
    Json body = {{"email", s(email)}, {"password", s(password)}};
    if (!code.isEmpty()) body["code"] = s(code);
    const Json answer = co_await post(QStringLiteral("/auth/login"), std::move(body));
    co_await saveToken(valueOf(answer, "accessToken"));
}

QCoro::Task<> Api::registerAccount(QString email, QString password) {
    Json body = {{"email", s(email)}, {"password", s(password)}};
    const Json answer = co_await post(QStringLiteral("/auth/register"), std::move(body));
    co_await saveToken(valueOf(answer, "accessToken"));
}

// Same flow as login, with the Google sign-in token in place of email and password.
QCoro::Task<> Api::googleLogin(QString idToken, QString code) {
    Json body = {{"idToken", s(idToken)}};
    if (!code.isEmpty()) body["code"] = s(code);
    const Json answer = co_await post(QStringLiteral("/auth/google"), std::move(body));
    co_await saveToken(valueOf(answer, "accessToken"));
}

// A profile that is null or absent reads as an empty object; one of any other non-object kind
// throws ShapeError.
QCoro::Task<Json> Api::getProfile() {
    const Json answer = expectObject(co_await get(QStringLiteral("/class/profile/me")));
    const Json profile = valueOf(answer, "profile");
    if (profile.is_null()) co_return Json::object();
    co_return expectObject(profile);
}

QCoro::Task<> Api::saveProfile(Json profile) {
    co_await put(QStringLiteral("/class/profile/me"), std::move(profile));
}

QCoro::Task<Json> Api::getSettings() {
    co_return expectObject(co_await get(QStringLiteral("/settings")));
}

// Returns the object in the server's answer, not the changes that were sent.
QCoro::Task<Json> Api::patchSettings(Json changes) {
    co_return expectObject(co_await patch(QStringLiteral("/settings"), std::move(changes)));
}

// listUnder throws ShapeError when devices is missing or not a list, unlike listUnderOrEmpty,
// which the exercise and exam lists use.
QCoro::Task<Json> Api::devicesMine() {
    co_return listUnder(co_await get(QStringLiteral("/dodidev/device/mine")), "devices");
}

QCoro::Task<Json> Api::deviceBind(QString code) {
    Json body = {{"code", s(code)}};
    co_return expectObject(co_await post(QStringLiteral("/dodidev/device/bind"), std::move(body)));
}

QCoro::Task<> Api::deviceUnbind(QString deviceId) {
    Json body = {{"deviceId", s(deviceId)}};
    co_await post(QStringLiteral("/dodidev/device/unbind"), std::move(body));
}

// The translation target is fixed to Vietnamese in the body.
QCoro::Task<Json> Api::ocr(QString imageBase64) {
    Json body = {{"imageBase64", s(imageBase64)}, {"translateTo", "vi"}};
    co_return expectObject(co_await post(QStringLiteral("/ocr"), std::move(body)));
}

QCoro::Task<Json> Api::translate(QString text, QString mode) {
    Json body = {{"text", s(text)}, {"mode", s(mode)}};
    co_return expectObject(co_await post(QStringLiteral("/translate"), std::move(body)));
}

// One fixed request for up to 200 items with no cursor; vocabPage is the paged form.
QCoro::Task<Json> Api::vocab() {
    co_return listUnder(co_await get(QStringLiteral("/vocab?limit=200")), "items");
}

// Normalises a page to items, total and next, whatever the service sends. The limit goes in as a
// plain number. The cursor is form-encoded, and an empty cursor is left out, which asks for the
// first page.
QCoro::Task<Json> Api::vocabPage(QString before, int limit) {
    QString path = QStringLiteral("/vocab?limit=%1").arg(limit);
    if (!before.isEmpty()) path += QStringLiteral("&before=") + formEncode(before);
    const Json answer = co_await get(path);
    Json page = Json::object();
    page["items"] = listUnder(answer, "items");
    // An older service sends neither: one page, counted by its length.
    const Json total = valueOf(answer, "total");
    // Only a non-negative integer total is kept; a negative, fractional, string or absent total
    // becomes null.
    page["total"] = total.is_number_integer() && total.get<std::int64_t>() >= 0 ? total : Json(nullptr);
    // next becomes a non-empty string or null. A number is turned into its text, e.g. 1234 becomes
    // "1234", and an empty string counts as no next page.
    const Json next = valueOf(answer, "next");
    if (next.is_string() && !next.get_ref<const std::string &>().empty())
        page["next"] = next;
    else if (next.is_number_integer())
        page["next"] = next.dump();
    else
        page["next"] = nullptr;
    co_return page;
}

// The signal fires only after the answer passes expectObject, so a failed save emits nothing.
QCoro::Task<Json> Api::saveVocab(Json entry) {
    Json answer = expectObject(co_await post(QStringLiteral("/vocab"), std::move(entry)));
    const Json item = valueOf(answer, "item");
    const Json id = valueOf(item, "id");
    // The saved id as text: a string as it is, a number as its digits (17 becomes "17"), and a
    // missing item or id as an empty string.
    emit wordsSaved(id.is_string() ? QString::fromStdString(id.get<std::string>())
                    : id.is_null() ? QString()
                                   : QString::fromStdString(id.dump()));
    co_return answer;
}

QCoro::Task<> Api::deleteVocab(QString id) {
    // The id is percent-encoded as one segment, e.g. "a/b" becomes "a%2Fb", so it cannot name a
    // deeper path.
    co_await deleteRequest(QStringLiteral("/vocab/") + seg(id));
}

QCoro::Task<Json> Api::dictLookup(QString word) {
    // formEncode turns spaces into "+", e.g. "ice cream" becomes "ice+cream".
    co_return expectObject(co_await get(QStringLiteral("/dictionary/lookup?word=") + formEncode(word)));
}

// Same lookup, with richVi=1 added to the query.
QCoro::Task<Json> Api::dictLookupRich(QString word) {
    co_return expectObject(co_await get(QStringLiteral("/dictionary/lookup?word=") + formEncode(word) +
                                        QStringLiteral("&richVi=1")));
}

QCoro::Task<Json> Api::stats() {
    co_return expectObject(co_await get(QStringLiteral("/srs/stats")));
}

QCoro::Task<Json> Api::dueCards() {
    // At most 50 cards per request, set by the limit in the query.
    co_return listUnder(co_await get(QStringLiteral("/srs/due?limit=50")), "cards");
}

QCoro::Task<Json> Api::review(QString cardId, QString grade) {
    Json body = {{"grade", s(grade)}};
    // The card id goes in the path and the grade in the body.
    co_return expectObject(co_await post(QStringLiteral("/srs/%1/review").arg(seg(cardId)), std::move(body)));
}

// An empty level or skill is left out of the query rather than sent empty; only a level "B1" gives
// "limit=10&level=B1". A missing or null items list reads as no exercises.
QCoro::Task<Json> Api::exercises(QString level, QString skill) {
    QStringList parts{QStringLiteral("limit=10")};
    if (!level.isEmpty()) parts << QStringLiteral("level=") + level;
    if (!skill.isEmpty()) parts << QStringLiteral("skill=") + skill;
    co_return listUnderOrEmpty(co_await get(QStringLiteral("/content/exercises?") + parts.join(u'&')),
                               "items");
}

// A missing or null papers list reads as an empty array rather than a failure.
QCoro::Task<Json> Api::examList(QString type) {
    co_return listUnderOrEmpty(co_await get(QStringLiteral("/exams?type=") + type), "papers");
}

QCoro::Task<Json> Api::examStart(QString paperId) {
    // Starting sends an empty object as its body.
    co_return expectObject(
        co_await post(QStringLiteral("/exams/%1/start").arg(seg(paperId)), Json::object()));
}

QCoro::Task<Json> Api::examSubmit(QString attemptId, Json answers) {
    // The answers are wrapped under an answers key, and the attempt id, not the paper id, goes in
    // the path.
    Json body = {{"answers", std::move(answers)}};
    co_return expectObject(
        co_await post(QStringLiteral("/exams/attempt/%1/submit").arg(seg(attemptId)), std::move(body)));
}

QCoro::Task<Json> Api::pronounce(QString target, QString transcript) {
    Json body = {{"target", s(target)}, {"transcript", s(transcript)}};
    co_return expectObject(co_await post(QStringLiteral("/pronounce"), std::move(body)));
}

QCoro::Task<Json> Api::grammar(QString text) {
    Json body = {{"text", s(text)}};
    co_return expectObject(co_await post(QStringLiteral("/ai/grammar"), std::move(body)));
}

QCoro::Task<Json> Api::tutor(Json history, bool voice) {
    // The topic is always "daily life". voice is sent only when true, so false leaves the key out.
    Json body = {{"history", std::move(history)}, {"topic", "daily life"}};
    if (voice) body["voice"] = true;
    co_return expectObject(co_await post(QStringLiteral("/ai/tutor"), std::move(body)));
}

QCoro::Task<Json> Api::classesMine() {
    co_return expectObject(co_await get(QStringLiteral("/class/mine")));
}

QCoro::Task<Json> Api::classJoin(QString code) {
    Json body = {{"code", s(code)}};
    // expectObject runs before the signal, so a failed join emits nothing.
    Json answer = expectObject(co_await post(QStringLiteral("/class/join"), std::move(body)));
    // Joining puts the class's words into the learner's wordbook.
    emit wordsSaved(QString());
    co_return answer;
}

QCoro::Task<Json> Api::classDetail(QString classId) {
    co_return expectObject(co_await get(QStringLiteral("/class/") + seg(classId)));
}

QCoro::Task<Json> Api::classTests(QString classId) {
    co_return expectObject(co_await get(QStringLiteral("/class/%1/tests").arg(seg(classId))));
}

QCoro::Task<Json> Api::classMaterials(QString classId) {
    // Unlike the exam and exercise lists, a missing materials list throws ShapeError.
    co_return listUnder(co_await get(QStringLiteral("/class/%1/materials").arg(seg(classId))), "materials");
}

QCoro::Task<Json> Api::classTestGet(QString testId) {
    co_return expectObject(co_await get(QStringLiteral("/class/test/") + seg(testId)));
}

QCoro::Task<Json> Api::classTestSubmit(QString testId, Json answers) {
    Json body = {{"answers", std::move(answers)}};
    co_return expectObject(
        co_await post(QStringLiteral("/class/test/%1/submit").arg(seg(testId)), std::move(body)));
}

QCoro::Task<Json> Api::courseCatalog() {
    co_return listUnder(co_await get(QStringLiteral("/course/catalog")), "courses");
}

QCoro::Task<Json> Api::courseEnroll(QString courseId) {
    // Enrolling sends an empty object as its body.
    co_return expectObject(
        co_await post(QStringLiteral("/course/%1/enroll").arg(seg(courseId)), Json::object()));
}

QCoro::Task<Json> Api::courseDetail(QString courseId) {
    co_return expectObject(co_await get(QStringLiteral("/course/") + seg(courseId)));
}

QCoro::Task<Json> Api::courseCertificate(QString courseId) {
    co_return expectObject(co_await get(QStringLiteral("/course/%1/certificate").arg(seg(courseId))));
}

QCoro::Task<Json> Api::courseLesson(QString lessonId) {
    Json answer = expectObject(co_await get(QStringLiteral("/course/lesson/") + seg(lessonId)));
    // Opening a vocabulary lesson saves its words.
    const Json type = valueOf(valueOf(answer, "lesson"), "type");
    // valueOf reads null through a missing lesson or type, so only a string type equal to "vocab"
    // emits. The answer is returned either way.
    if (type.is_string() && type.get_ref<const std::string &>() == "vocab") emit wordsSaved(QString());
    co_return answer;
}

QCoro::Task<Json> Api::courseComments(QString lessonId) {
    co_return listUnder(co_await get(QStringLiteral("/course/lesson/%1/comments").arg(seg(lessonId))),
                        "comments");
}

QCoro::Task<> Api::coursePostComment(QString lessonId, QString text) {
    // The comment text goes under the key body.
    Json body = {{"body", s(text)}};
    co_await post(QStringLiteral("/course/lesson/%1/comments").arg(seg(lessonId)), std::move(body));
}

} // namespace orvi
