/*
 * Computes HOTP and TOTP codes with OpenSSL HMAC, checks a submitted code against nearby time
 * steps, and encodes secrets in Base32.
 */
#include "totp.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sodium.h>

namespace orvi::devserver {

std::string hotp(std::string_view key, std::uint64_t counter, int digits, HmacAlg alg) {
    // The counter is written as eight big-endian bytes, the message HOTP signs.
    unsigned char msg[8];
    for (int i = 7; i >= 0; --i) {
        msg[i] = static_cast<unsigned char>(counter & 0xff);
        counter >>= 8;
    }
    const EVP_MD *md = alg == HmacAlg::Sha1     ? EVP_sha1()
                       : alg == HmacAlg::Sha256 ? EVP_sha256()
                                                : EVP_sha512();
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLen = 0;
    HMAC(md, key.data(), static_cast<int>(key.size()), msg, sizeof msg, mac, &macLen);
    // Dynamic truncation: the low four bits of the last MAC byte pick where four bytes are read,
    // and the top bit is masked off so the value fits in 31 bits.
    const int offset = mac[macLen - 1] & 0x0f;
    const std::uint32_t bin = (static_cast<std::uint32_t>(mac[offset] & 0x7f) << 24) |
                              (static_cast<std::uint32_t>(mac[offset + 1]) << 16) |
                              (static_cast<std::uint32_t>(mac[offset + 2]) << 8) | mac[offset + 3];
    std::uint32_t mod = 1;
    for (int i = 0; i < digits; ++i)
        mod *= 10;
    std::string out = std::to_string(bin % mod);
    // The result is left-padded with zeros to `digits`: a remainder of 4242 with 6 digits gives
    // "004242".
    return std::string(static_cast<size_t>(digits) - out.size(), '0') + out;
}

std::string totpAt(std::string_view key, std::int64_t unixTime, int digits, int stepSeconds, HmacAlg alg) {
    return hotp(key, static_cast<std::uint64_t>(totpStep(unixTime, stepSeconds)), digits, alg);
}

std::optional<std::int64_t> matchTotp(std::string_view key, std::string_view code, std::int64_t now) {
    if (code.size() != 6) return std::nullopt;
    for (char c : code)
        if (c < '0' || c > '9') return std::nullopt;
    // Checks steps current-1, current and current+1, up to one 30-second step either side with the
    // default step length.
    const std::int64_t current = totpStep(now);
    for (std::int64_t step = current - 1; step <= current + 1; ++step) {
        const std::string expected = hotp(key, static_cast<std::uint64_t>(step));
        // sodium_memcmp takes the same time wherever the bytes differ.
        if (sodium_memcmp(expected.data(), code.data(), 6) == 0) return step;
    }
    return std::nullopt;
}

std::string base32(std::string_view bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 5) {
            out.push_back(alphabet[(buffer >> (bits - 5)) & 31]);
            bits -= 5;
        }
    }
    // Leftover bits are shifted up and padded with zero bits, so the single byte 0xFF gives "74".
    if (bits > 0) out.push_back(alphabet[(buffer << (5 - bits)) & 31]);
    return out;
}

} // namespace orvi::devserver
