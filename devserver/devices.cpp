/*
 * Pairs boards with learner accounts through short-lived six-digit codes. issuePairCode stores a
 * code along with a freshly made board id and name. The bind route finds that code inside its
 * lifetime window, marks it used and writes or moves the device row to the caller, counting failed
 * tries per account and per origin. The list and unbind routes touch only rows whose user_id is
 * the caller.
 */
#include "app.h"

namespace orvi::devserver {

namespace {

// A code counts as live while its created_at is later than now minus this 600; both issuing and
// binding use the same window.
constexpr std::int64_t kPairCodeLifetime = 10 * 60;

// Expects a row whose columns are device_id, name and bound_at in that order, as both SELECTs in
// this file give; a NULL name becomes JSON null.
Json deviceJson(const Statement &st) {
    return Json{{"deviceId", st.text(0)},
                {"name", st.isNull(1) ? Json(nullptr) : Json(st.text(1))},
                {"boundAt", isoUtc(st.int64(2))}};
}

} // namespace

std::string App::issuePairCode(const std::string &deviceName) {
    // The transaction keeps the live-code check and the insert together, so no other issue on this
    // connection slips a duplicate in between.
    auto lease = m_db.acquire();
    Transaction tx(*lease);
    const std::int64_t now = m_cfg.clock.now();
    std::string code;
    // Codes are short, so draw again while the same code is still live for another board.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // If all 20 draws clash with live codes, the loop simply ends and the last drawn code is
        // stored anyway.
        code = randomDigits(6);
        auto st =
            lease->prepare("SELECT 1 FROM pair_codes WHERE code = ? AND used_at IS NULL AND created_at > ?");
        st.bind(1, code).bind(2, now - kPairCodeLifetime);
        if (!st.step()) break;
    }
    // Each issued code gets a new board id here, which the bind route later copies into devices.
    lease->prepare("INSERT INTO pair_codes(code, device_id, device_name, created_at) VALUES (?, ?, ?, ?)")
        .bind(1, code)
        .bind(2, "board-" + toHex(randomBytes(4)))
        .bind(3, deviceName)
        .bind(4, now)
        .run();
    tx.commit();
    return code;
}

void App::installDevices(httplib::Server &svr) {
    svr.Get("/v1/dodidev/device/mine",
            authed([this](const httplib::Request &, httplib::Response &res, std::int64_t user) {
                auto lease = m_db.acquire();
                // Oldest binding first; device_id breaks ties so the order is stable.
                auto st = lease->prepare("SELECT device_id, name, bound_at FROM devices WHERE user_id = ? "
                                         "ORDER BY bound_at, device_id");
                st.bind(1, user);
                Json devices = Json::array();
                while (st.step())
                    devices.push_back(deviceJson(st));
                sendJson(res, 200, Json{{"devices", std::move(devices)}});
            }));

    svr.Post(
        "/v1/dodidev/device/bind",
        authed([this](const httplib::Request &req, httplib::Response &res, std::int64_t user) {
            const Json body = parseObjectBody(req);
            // The 64-byte bound applies before trimming, so surrounding spaces count toward it.
            const std::string code = trim(requireString(body, "code", 64));
            const std::int64_t now = m_cfg.clock.now();
            auto lease = m_db.acquire();
            Transaction tx(*lease);
            const std::string account = std::to_string(user);
            const auto &limits = m_cfg.attemptLimits;
            // Both limits are checked before the code lookup, once for the account and once for
            // the origin address, under the same "pair" counter.
            attempts::check(*lease, "pair", account, limits.pair, now);
            const std::string from = attempts::origin(req.remote_addr);
            attempts::check(*lease, "pair", from, limits.pairFrom, now);
            std::int64_t codeId = 0;
            std::string deviceId;
            std::optional<std::string> name;
            {
                auto st = lease->prepare(
                    "SELECT id, device_id, device_name FROM pair_codes WHERE code = ? AND used_at IS NULL "
                    "AND created_at > ? AND created_at <= ? ORDER BY id DESC LIMIT 1");
                // Window is now-600 < created_at <= now+60; with now = 1000 that is 400 <
                // created_at <= 1060. If several live rows share the code, the newest id wins.
                st.bind(1, code).bind(2, now - kPairCodeLifetime).bind(3, now + 60);
                if (st.step()) {
                    codeId = st.int64(0);
                    deviceId = st.text(1);
                    name = st.optText(2);
                }
            }
            // codeId stays 0 only when no row matched; the failures are recorded and committed
            // before the throw so the counts survive the error.
            if (codeId == 0) {
                attempts::record(*lease, "pair", account, limits.pair, now);
                attempts::record(*lease, "pair", from, limits.pairFrom, now);
                tx.commit();
                throw HttpError(400, "invalid_code");
            }
            // Setting used_at takes the code out of every later lookup, since both queries require
            // used_at IS NULL. On a re-pair the upsert below changes only owner and bound_at, so
            // the board keeps its earlier name.
            lease->prepare("UPDATE pair_codes SET used_at = ? WHERE id = ?")
                .bind(1, now)
                .bind(2, codeId)
                .run();
            // A board belongs to one learner; pairing it again moves it.
            lease
                ->prepare("INSERT INTO devices(device_id, user_id, name, bound_at) VALUES (?, ?, ?, ?) "
                          "ON CONFLICT(device_id) DO UPDATE SET user_id = excluded.user_id, "
                          "bound_at = excluded.bound_at")
                .bind(1, deviceId)
                .bind(2, user)
                .bind(3, name)
                .bind(4, now)
                .run();
            tx.commit();
            // Read back so the reply shows the stored row, including the earlier name when the
            // board was moved.
            auto st = lease->prepare("SELECT device_id, name, bound_at FROM devices WHERE device_id = ?");
            st.bind(1, deviceId);
            st.step();
            sendJson(res, 200, Json{{"device", deviceJson(st)}});
        }));

    svr.Post("/v1/dodidev/device/unbind",
             authed([this](const httplib::Request &req, httplib::Response &res, std::int64_t user) {
                 const Json body = parseObjectBody(req);
                 const std::string deviceId = requireString(body, "deviceId", 128);
                 auto lease = m_db.acquire();
                 // The user_id condition means another learner's board, like an unknown one,
                 // deletes nothing and gives 404.
                 lease->prepare("DELETE FROM devices WHERE device_id = ? AND user_id = ?")
                     .bind(1, deviceId)
                     .bind(2, user)
                     .run();
                 if (lease->changes() == 0) throw HttpError(404, "not_found");
                 sendJson(res, 200, Json{{"ok", true}});
             }));
}

} // namespace orvi::devserver
