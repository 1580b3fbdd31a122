#pragma once

#include <cstdint>
#include <filesystem>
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
