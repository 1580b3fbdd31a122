#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace orvi::devserver {

// Must run once before any other function here.
void initCrypto();

// Argon2id in libsodium's self-describing string form (salt and cost included).
std::string hashPassword(std::string_view password);
bool verifyPassword(const std::string &hash, std::string_view password);
// Spends the same effort as a real check, so that an unknown email cannot be told from a
// wrong password by the time the answer takes.
void burnPasswordCheck(std::string_view password);

// Caps the password hashes that run at once: each takes 64 MiB and a core for a while, so
// parallel sign-ins would otherwise take the machine's memory. A hash waits a little for a
// slot, then gives up.
class HashSlots {
public:
    HashSlots(int slots, std::chrono::milliseconds wait) : m_free(slots), m_wait(wait) {}

    // Runs `f` in a slot; false, without running it, when none came free in time.
    template <typename F> bool run(F &&f) {
        {
            std::unique_lock lock(m_mutex);
            if (!m_freed.wait_for(lock, m_wait, [&] { return m_free > 0; })) return false;
            --m_free;
        }
        struct Release {
            HashSlots *slots;
            ~Release() {
                {
                    std::lock_guard lock(slots->m_mutex);
                    ++slots->m_free;
                }
                slots->m_freed.notify_one();
            }
        } release{this};
        f();
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_freed;
    int m_free;
    std::chrono::milliseconds m_wait;
};

std::string randomBytes(size_t n);
// A digit string drawn uniformly (pairing codes).
std::string randomDigits(int n);
// 256 random bits, URL-safe Base64 without padding: the bearer token the client stores.
std::string newAccessToken();
// What the database keeps instead of the token itself.
std::string tokenDigest(std::string_view token);

std::string toHex(std::string_view bytes);

// The data folder's secret: encrypts learners' own translation keys and TOTP seeds at rest
// and signs audio links. Created on first start as a 0600 file.
class DataKey {
public:
    static DataKey loadOrCreate(const std::filesystem::path &file);

    // XChaCha20-Poly1305; `context` is bound as associated data, so a sealed value copied to
    // another row or purpose fails to open.
    std::string seal(std::string_view plain, std::string_view context) const;
    std::optional<std::string> open(std::string_view sealed, std::string_view context) const;
    // A keyed MAC (BLAKE2b), hex: for links that must carry their own permission.
    std::string sign(std::string_view message) const;
    bool verify(std::string_view message, std::string_view signatureHex) const;

private:
    void derive(const std::string &master);

    // Separate subkeys per use, derived from the one stored secret.
    std::string m_sealKey;
    std::string m_macKey;
};

} // namespace orvi::devserver
