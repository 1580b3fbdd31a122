#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvi::devserver {

enum class HmacAlg { Sha1, Sha256, Sha512 };

// RFC 4226 HOTP: the dynamic truncation of HMAC(key, counter), `digits` long.
std::string hotp(std::string_view key, std::uint64_t counter, int digits = 6, HmacAlg alg = HmacAlg::Sha1);

// RFC 6238 TOTP with T0 = 0.
inline std::int64_t totpStep(std::int64_t unixTime, int stepSeconds = 30) {
    return unixTime >= 0 ? unixTime / stepSeconds : (unixTime - stepSeconds + 1) / stepSeconds;
}
std::string totpAt(std::string_view key, std::int64_t unixTime, int digits = 6, int stepSeconds = 30,
                   HmacAlg alg = HmacAlg::Sha1);

// The step that `code` belongs to when it is a 6-digit code of the step holding `now` or one
// step either side (clock drift between phone and server); nullopt otherwise.
std::optional<std::int64_t> matchTotp(std::string_view key, std::string_view code, std::int64_t now);

// RFC 4648 Base32 without padding, the form authenticator apps take a secret in.
std::string base32(std::string_view bytes);

} // namespace orvi::devserver
