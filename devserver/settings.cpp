/*
 * Serves the signed-in user's translation settings and class profile over HTTP. GET and PATCH
 * /v1/settings read and change the preferred engine and an own-key provider; the key is sealed by
 * m_key before it is stored, and only a masked form is returned. settingsAnswer builds the reply
 * that both settings routes send. GET and PUT /v1/class/profile/me read and replace the profile
 * row through profileJson. The PATCH steps run in one transaction, so the provider check and the
 * updates see the same row.
 */
#include "app.h"

#include <algorithm>
#include <array>

namespace orvi::devserver {

namespace {

// The values PATCH accepts for preferredEngine. "auto" is also what settingsAnswer reports when
// the user has no settings row.
constexpr std::array<std::string_view, 4> kEngines = {"auto", "libretranslate", "google", "deepl"};
constexpr size_t kMaxProfileText = 200;

// Passed unchanged as the context to both m_key.seal and m_key.open, so the two must keep building
// it the same way; for user 42 it is "byo-key:42".
std::string keyContext(std::int64_t userId) {
    return "byo-key:" + std::to_string(userId);
}

// True only when every byte lies from '!' to '~', so spaces, tabs, control bytes and non-ASCII
// bytes are refused; an empty string gives true.
bool isPrintableAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x21 || c > 0x7e) return false;
    return true;
}

// With no profile row yet, the same five fields come back with empty strings and a null age.
Json profileJson(Connection &c, std::int64_t userId) {
    auto st =
        c.prepare("SELECT full_name, age, phone, parent_name, parent_phone FROM profiles WHERE user_id = ?");
    st.bind(1, userId);
    if (!st.step())
        return Json{
            {"fullName", ""}, {"age", nullptr}, {"phone", ""}, {"parentName", ""}, {"parentPhone", ""}};
    return Json{{"fullName", st.text(0)},
                {"age", st.isNull(1) ? Json(nullptr) : Json(st.int64(1))},
                {"phone", st.text(2)},
                {"parentName", st.text(3)},
                {"parentPhone", st.text(4)}};
}

// An absent field becomes the empty string, so a PUT that leaves one out clears it.
// kMaxProfileText is passed to optString as its length limit.
std::string profileText(const Json &body, const char *key) {
    return trim(optString(body, key, kMaxProfileText).value_or(""));
}

} // namespace

// A missing settings row gives engine "auto" with no provider and no key.
Json App::settingsAnswer(Connection &c, std::int64_t userId) {
    std::string engine = "auto";
    std::optional<std::string> provider, key;
    {
        auto st = c.prepare("SELECT preferred_engine, byo_provider, byo_key FROM settings WHERE user_id = ?");
        st.bind(1, userId);
        if (st.step()) {
            engine = st.text(0);
            provider = st.optText(1);
            // The key is opened only to report that it exists and to show its last four
            // characters; PATCH accepts no key shorter than eight characters.
            if (!st.isNull(2)) key = m_key.open(st.blob(2), keyContext(userId));
        }
    }
    // activeEngine is "glossary" whatever preferredEngine holds, matching the engine list below.
    Json settings = {{"preferredEngine", engine},
                     {"byoProvider", provider ? Json(*provider) : Json(nullptr)},
                     {"hasByoKey", key.has_value()},
                     // The display form only: the key itself never leaves the service.
                     {"byoKey", key ? Json("••••" + key->substr(key->size() - 4)) : Json(nullptr)},
                     {"activeEngine", "glossary"}};
    // Only the bundled glossary works offline; the network engines are listed as unavailable.
    Json engines = Json::array({{{"id", "glossary"}, {"available", true}},
                                {{"id", "libretranslate"}, {"available", false}},
                                {{"id", "google"}, {"available", false}},
                                {{"id", "deepl"}, {"available", false}}});
    return Json{{"settings", std::move(settings)}, {"engines", std::move(engines)}};
}

void App::installSettings(httplib::Server &svr) {
    svr.Get("/v1/settings",
            authed([this](const httplib::Request &, httplib::Response &res, std::int64_t user) {
                auto lease = m_db.acquire();
                sendJson(res, 200, settingsAnswer(*lease, user));
            }));

    svr.Patch("/v1/settings",
              authed([this](const httplib::Request &req, httplib::Response &res, std::int64_t user) {
                  // Every check on the body runs before a database lease is taken.
                  const Json body = parseObjectBody(req);
                  const auto engine = optString(body, "preferredEngine", 64);
                  if (engine && std::find(kEngines.begin(), kEngines.end(), *engine) == kEngines.end())
                      throw HttpError(400, "invalid_engine");
                  // Whether byoProvider is named at all is recorded apart from its value: a body
                  // that names it changes the stored provider, and one that leaves it out keeps
                  // the stored one.
                  const bool providerGiven = hasKey(body, "byoProvider");
                  auto provider = optString(body, "byoProvider", 64);
                  // An empty string means no own-key provider, the same as having none.
                  if (provider && provider->empty()) provider.reset();
                  if (provider && *provider != "deepl" && *provider != "google")
                      throw HttpError(400, "invalid_provider");
                  // The key is read with a 1024-character limit; once trimmed it must be 8 to 512
                  // printable ASCII characters. An empty or absent key leaves the stored key
                  // alone.
                  const std::string key = trim(optString(body, "byoKey", 1024).value_or(""));
                  if (!key.empty() && (key.size() < 8 || key.size() > 512 || !isPrintableAscii(key)))
                      throw HttpError(400, "invalid_key");

                  auto lease = m_db.acquire();
                  Transaction tx(*lease);
                  // Makes sure the row exists, so the UPDATEs below have a row to change.
                  lease->prepare("INSERT INTO settings(user_id) VALUES (?) ON CONFLICT(user_id) DO NOTHING")
                      .bind(1, user)
                      .run();
                  std::optional<std::string> storedProvider;
                  {
                      auto st = lease->prepare("SELECT byo_provider FROM settings WHERE user_id = ?");
                      st.bind(1, user);
                      if (st.step()) storedProvider = st.optText(0);
                  }
                  // A new key needs a provider, taken from this body if it names one and otherwise
                  // from the stored row. With no stored provider, {"byoKey":"abcdefgh"} fails with
                  // invalid_provider.
                  const auto effectiveProvider = providerGiven ? provider : storedProvider;
                  if (!key.empty() && !effectiveProvider) throw HttpError(400, "invalid_provider");
                  if (engine)
                      lease->prepare("UPDATE settings SET preferred_engine = ? WHERE user_id = ?")
                          .bind(1, *engine)
                          .bind(2, user)
                          .run();
                  if (providerGiven) {
                      lease->prepare("UPDATE settings SET byo_provider = ? WHERE user_id = ?")
                          .bind(1, provider)
                          .bind(2, user)
                          .run();
                      // Choosing "no own key" forgets the key; another provider's key is useless.
                      if (provider != storedProvider)
                          lease->prepare("UPDATE settings SET byo_key = NULL WHERE user_id = ?")
                              .bind(1, user)
                              .run();
                  }
                  // This runs after the provider block. A body that switches from google to deepl
                  // and also sends a key has its old key cleared there and the new key written
                  // here, so the new key is kept.
                  if (!key.empty())
                      lease->prepare("UPDATE settings SET byo_key = ? WHERE user_id = ?")
                          .bindBlob(1, m_key.seal(key, keyContext(user)))
                          .bind(2, user)
                          .run();
                  tx.commit();
                  // The answer is read through the same lease after the commit, so it shows what
                  // was stored.
                  sendJson(res, 200, settingsAnswer(*lease, user));
              }));

    svr.Get("/v1/class/profile/me",
            authed([this](const httplib::Request &, httplib::Response &res, std::int64_t user) {
                auto lease = m_db.acquire();
                sendJson(res, 200, Json{{"profile", profileJson(*lease, user)}});
            }));

    svr.Put("/v1/class/profile/me",
            authed([this](const httplib::Request &req, httplib::Response &res, std::int64_t user) {
                const Json body = parseObjectBody(req);
                std::optional<std::int64_t> age;
                // An absent or null age stores NULL. Any other value must be a whole number from 3
                // to 99, so 2, 100 and 7.5 all give invalid_age.
                if (auto it = body.find("age"); it != body.end() && !it->is_null()) {
                    if (!it->is_number_integer()) throw HttpError(400, "invalid_age");
                    const auto value = it->get<std::int64_t>();
                    if (value < 3 || value > 99) throw HttpError(400, "invalid_age");
                    age = value;
                }
                const std::string fullName = profileText(body, "fullName");
                const std::string phone = profileText(body, "phone");
                const std::string parentName = profileText(body, "parentName");
                const std::string parentPhone = profileText(body, "parentPhone");
                auto lease = m_db.acquire();
                // The upsert replaces every column, so the stored profile matches this body
                // exactly.
                auto st = lease->prepare(
                    "INSERT INTO profiles(user_id, full_name, age, phone, parent_name, parent_phone) "
                    "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(user_id) DO UPDATE SET full_name = "
                    "excluded.full_name, "
                    "age = excluded.age, phone = excluded.phone, parent_name = excluded.parent_name, "
                    "parent_phone = excluded.parent_phone");
                // Parameter 3, the age, is bound separately below because it may be NULL.
                st.bind(1, user).bind(2, fullName).bind(4, phone).bind(5, parentName).bind(6, parentPhone);
                if (age)
                    st.bind(3, *age);
                else
                    st.bindNull(3);
                st.run();
                sendJson(res, 200, Json{{"profile", profileJson(*lease, user)}});
            }));
}

} // namespace orvi::devserver
