/*
 * Serves the development service's account routes: register, sign-in with an optional time-based
 * second factor, logout of one token, and a Google route that always refuses. Each handler parses
 * and checks its JSON body, takes a database lease, records attempts against configured limits,
 * and then relies on createUser, totpSecret and signInAnswer. Sign-in tokens are stored only as
 * digests. Second-factor secrets are sealed with the data key under a context tied to the user id,
 * so a sealed value only opens for the user it was sealed for.
 */
#include "app.h"
#include "totp.h"

namespace orvi::devserver {

namespace {

// Caps the password passed to requireString, which bounds the input given to the hash.
constexpr size_t kMaxPasswordBytes = 1024;

bool plausibleEmail(const std::string &email) {
    if (email.size() < 3 || email.size() > 254) return false;
    const size_t at = email.find('@');
    if (at == 0 || at == std::string::npos || email.find('@', at + 1) != std::string::npos) return false;
    const std::string_view domain = std::string_view(email).substr(at + 1);
    const size_t dot = domain.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == domain.size()) return false;
    if (domain.find("..") != std::string_view::npos || domain.front() == '.') return false;
    for (unsigned char c : email)
        if (c <= ' ' || c == 0x7f || c == '<' || c == '>' || c == ',' || c == ';') return false;
    return true;
}

// User 42 gets "totp:42", so a secret sealed for one user does not open under another user's id.
std::string totpContext(std::int64_t userId) {
    return "totp:" + std::to_string(userId);
}

} // namespace

// ON CONFLICT DO NOTHING turns a duplicate email into zero changed rows, and that becomes 409
// email_taken. The hash is still computed in that case. On success it returns the new row id.
std::int64_t App::createUser(Connection &c, const std::string &email, const std::string &password) {
    // Hashing happens before the write lock is taken, so a slow hash never holds up others.
    std::string hash;
    hashing([&] { hash = hashPassword(password); });
    auto st = c.prepare("INSERT INTO users(email, password_hash, created_at) VALUES (?, ?, ?) "
                        "ON CONFLICT(email) DO NOTHING");
    st.bind(1, email).bind(2, hash).bind(3, m_cfg.clock.now()).run();
    if (c.changes() == 0) throw HttpError(409, "email_taken");
    return c.lastInsertId();
}

// Resetting totp_last_step to 0 lets the new secret's codes pass the forward-only step check in
// sign-in.
void App::setTotpSecret(Connection &c, std::int64_t userId, const std::string &secret) {
    c.prepare("UPDATE users SET totp_secret = ?, totp_last_step = 0 WHERE id = ?")
        .bindBlob(1, m_key.seal(secret, totpContext(userId)))
        .bind(2, userId)
        .run();
}

// Gives nullopt for an unknown user or a NULL secret. A stored secret that will not open throws
// instead of reading as "no second factor".
std::optional<std::string> App::totpSecret(Connection &c, std::int64_t userId) const {
    auto st = c.prepare("SELECT totp_secret FROM users WHERE id = ?");
    st.bind(1, userId);
    if (!st.step() || st.isNull(0)) return std::nullopt;
    auto secret = m_key.open(st.blob(0), totpContext(userId));
    if (!secret) throw std::runtime_error("a second-factor secret does not open with this data key");
    return secret;
}

std::optional<std::int64_t> App::userByEmail(Connection &c, const std::string &email) {
    auto st = c.prepare("SELECT id FROM users WHERE email = ?");
    st.bind(1, email);
    if (!st.step()) return std::nullopt;
    return st.int64(0);
}

// Only the token's digest is stored. The plain token appears just this once, in the answer.
// twoFactor is true whenever a sealed secret is present.
Json App::signInAnswer(Connection &c, std::int64_t userId) {
    const std::string token = newAccessToken();
    c.prepare("INSERT INTO tokens(hash, user_id, created_at, last_used_at) VALUES (?, ?, ?, ?)")
        .bindBlob(1, tokenDigest(token))
        .bind(2, userId)
        .bind(3, m_cfg.clock.now())
        .bind(4, m_cfg.clock.now())
        .run();
    auto st = c.prepare("SELECT email, totp_secret IS NOT NULL FROM users WHERE id = ?");
    st.bind(1, userId);
    st.step();
    return Json{{"accessToken", token},
                {"user", {{"id", idText(userId)}, {"email", st.text(0)}, {"twoFactor", st.int64(1) != 0}}}};
}

void App::installAccounts(httplib::Server &svr) {
    svr.Post("/v1/auth/register", open([this](const httplib::Request &req, httplib::Response &res) {
                 const Json body = parseObjectBody(req);
                 const std::string email = trim(requireString(body, "email", 1024));
                 const std::string password = requireString(body, "password", kMaxPasswordBytes);
                 if (!plausibleEmail(email)) throw HttpError(400, "invalid_email");
                 // Counts characters, not bytes: "пароль" (six characters, twelve bytes) passes,
                 // while "abc12" fails.
                 if (utf8Length(password) < 6) throw HttpError(400, "weak_password");
                 auto lease = m_db.acquire();
                 // Every account asked for counts, made or not: a taken address tells as much.
                 attempts::Pending asked(*lease, "register", attempts::origin(req.remote_addr),
                                         m_cfg.attemptLimits.registerFrom, m_cfg.clock.now());
                 asked.fail();
                 const std::int64_t id = createUser(*lease, email, password);
                 sendJson(res, 201, signInAnswer(*lease, id));
             }));

    svr.Post("/v1/auth/login", open([this](const httplib::Request &req, httplib::Response &res) {
                 const Json body = parseObjectBody(req);
                 const std::string email = trim(requireString(body, "email", 1024));
                 const std::string password = requireString(body, "password", kMaxPasswordBytes);
                 const std::string code = trim(optString(body, "code", 64).value_or(""));
                 auto lease = m_db.acquire();
                 // Unknown addresses are limited too, or the limit would tell which exist. The
                 // column folds ASCII case, and so does the key here.
                 attempts::Pending attempt(*lease, "sign-in", asciiLower(email), m_cfg.attemptLimits.signIn,
                                           m_cfg.clock.now());
                 // Two limits apply at once, one keyed by the lowercased email and one by the
                 // request's origin. failed() charges both and builds the 401 for the caller to
                 // throw.
                 attempts::Pending fromHere(*lease, "sign-in", attempts::origin(req.remote_addr),
                                            m_cfg.attemptLimits.signInFrom, m_cfg.clock.now());
                 const auto failed = [&](const char *code) {
                     attempt.fail();
                     fromHere.fail();
                     return HttpError(401, code);
                 };
                 std::int64_t userId = 0;
                 std::string hash;
                 {
                     auto st = lease->prepare("SELECT id, password_hash FROM users WHERE email = ?");
                     st.bind(1, email);
                     if (st.step()) {
                         userId = st.int64(0);
                         hash = st.text(1);
                     }
                 }
                 if (userId == 0) {
                     // An unknown address still spends a password check, so its answer takes about
                     // as long as a wrong password does.
                     hashing([&] { burnPasswordCheck(password); });
                     throw failed("invalid_credentials");
                 }
                 bool passwordOk = false;
                 hashing([&] { passwordOk = verifyPassword(hash, password); });
                 if (!passwordOk) throw failed("invalid_credentials");
                 if (const auto secret = totpSecret(*lease, userId)) {
                     // Thrown directly rather than through failed(), so a correct password sent
                     // without a code charges neither limit.
                     if (code.empty()) throw HttpError(401, "2fa_required");
                     const auto step = matchTotp(*secret, code, m_cfg.clock.now());
                     if (!step) throw failed("invalid_2fa");
                     // A code is good once: the step only moves forward, so a replayed or an
                     // older code fails even inside the window.
                     lease->prepare("UPDATE users SET totp_last_step = ? WHERE id = ? AND totp_last_step < ?")
                         .bind(1, *step)
                         .bind(2, userId)
                         .bind(3, *step)
                         .run();
                     // Zero changed rows means the stored step is already at or past this one,
                     // which is how a replayed code is caught.
                     if (lease->changes() == 0) throw failed("invalid_2fa");
                 }
                 sendJson(res, 200, signInAnswer(*lease, userId));
             }));

    // The token the request carries stops working; the learner's other sign-ins keep theirs.
    svr.Post("/v1/auth/logout", open([this](const httplib::Request &req, httplib::Response &res) {
                 const auto token = bearerTokenOf(req);
                 if (!token) throw HttpError(401, "unauthorized");
                 auto lease = m_db.acquire();
                 lease->prepare("DELETE FROM tokens WHERE hash = ?").bindBlob(1, tokenDigest(*token)).run();
                 // A second logout with the same token finds no row and gets 401.
                 if (lease->changes() == 0) throw HttpError(401, "unauthorized");
                 sendJson(res, 200, Json{{"ok", true}});
             }));

    svr.Post("/v1/auth/google", open([](const httplib::Request &req, httplib::Response &) {
                 const Json body = parseObjectBody(req);
                 // The body is still checked, so a malformed request gets its 400 before the 501.
                 requireString(body, "idToken", 16384);
                 // No network and no Google client here: say so plainly.
                 throw HttpError(501, "google_login_unavailable");
             }));
}

} // namespace orvi::devserver
