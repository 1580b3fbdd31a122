/*
 * Wraps libsodium for the devserver: password hashing with Argon2id, random bytes, digits and
 * tokens, unkeyed token digests, hex encoding, and the per-folder DataKey. DataKey::loadOrCreate
 * reads or atomically creates a 32-byte master secret and passes it to derive, which splits it
 * into a sealing subkey and a MAC subkey. seal and open use the first for authenticated encryption
 * with a context string, and sign and verify use the second for hex MACs. initCrypto has to
 * succeed before any of the other functions run.
 */
#include "crypto.h"

#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace orvi::devserver {

namespace {

// One master size serves both the AEAD cipher and the KDF, so the stored secret can be fed
// straight to derive; the asserts stop the build if libsodium's sizes ever differ.
constexpr size_t kKeySize = 32;
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == kKeySize);
static_assert(crypto_kdf_KEYBYTES == kKeySize);

// Reads to end of file, retrying reads interrupted by a signal. Any other read error just ends the
// loop, and the caller's size check then rejects the short result.
std::string readAll(int fd) {
    std::string out;
    char buf[256];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

} // namespace

void initCrypto() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
}

// The output buffer is NUL-terminated by libsodium, so the return builds the string up to that
// terminator. Salt and cost travel inside the string, so verifyPassword needs nothing else.
std::string hashPassword(std::string_view password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

// Any mismatch, malformed hash or unsupported algorithm string all come back as false.
bool verifyPassword(const std::string &hash, std::string_view password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// The dummy hash is built once, on first use; call_once makes concurrent first callers wait for it
// rather than hash twice. The verify result is thrown away, because only the time spent matters.
void burnPasswordCheck(std::string_view password) {
    static std::once_flag once;
    static std::string dummy;
    std::call_once(once, [] { dummy = hashPassword("not a password anyone has"); });
    (void)verifyPassword(dummy, password);
}

std::string randomBytes(size_t n) {
    std::string out(n, '\0');
    randombytes_buf(out.data(), n);
    return out;
}

// Each digit comes from randombytes_uniform(10), which has no modulo bias. A zero or negative n
// returns an empty string.
std::string randomDigits(int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<char>('0' + randombytes_uniform(10)));
    return out;
}

// The encoded-length macro counts the terminating NUL, and the resize trims to the characters
// actually written: 32 bytes become 43 characters.
std::string newAccessToken() {
    const std::string raw = randomBytes(32);
    std::string out(sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char *>(raw.data()), raw.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::string tokenDigest(std::string_view token) {
    std::string out(crypto_generichash_BYTES, '\0');
    crypto_generichash(reinterpret_cast<unsigned char *>(out.data()), out.size(),
                       reinterpret_cast<const unsigned char *>(token.data()), token.size(), nullptr, 0);
    return out;
}

// The extra byte holds sodium_bin2hex's terminator and pop_back drops it: 4 bytes give 8 hex
// characters, and empty input gives an empty string.
std::string toHex(std::string_view bytes) {
    std::string out(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char *>(bytes.data()),
                   bytes.size());
    out.pop_back();
    return out;
}

DataKey DataKey::loadOrCreate(const std::filesystem::path &file) {
    // Two tries: the second reads the key of a process that created it at the same moment.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            const std::string master = readAll(fd);
            ::close(fd);
            // A file of the wrong length is refused rather than replaced, because replacing it
            // would make every value sealed under the old key unreadable.
            if (master.size() != kKeySize) throw std::runtime_error(file.string() + " is not a key file");
            DataKey k;
            k.derive(master);
            return k;
        }
        // Only "does not exist" leads on to creation; a permission or I/O error stops here.
        if (errno != ENOENT)
            throw std::runtime_error("cannot read " + file.string() + ": " + std::strerror(errno));

        // The key is written whole under a name of its own and then linked into place, so
        // the file never exists half written, and an existing key is never replaced: a
        // process that loses the race reads the winner's key instead of sealing data with
        // one that is no longer on disk.
        const std::filesystem::path tmp =
            file.string() + ".new-" + std::to_string(::getpid()) + "-" + toHex(randomBytes(4));
        // O_EXCL together with the pid and 8 random hex characters keeps two processes from ever
        // sharing a temporary file.
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) throw std::runtime_error("cannot create " + tmp.string() + ": " + std::strerror(errno));
        const std::string master = randomBytes(kKeySize);
        // The key counts as written only if every byte landed, the mode is exactly 0600 whatever
        // the umask, and the data reached the disk before the name is published.
        const bool written =
            ::write(fd, master.data(), master.size()) == static_cast<ssize_t>(master.size()) &&
            ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
        ::close(fd);
        int rc = -1, err = EIO;
        if (written) {
            // link fails with EEXIST when another process published its key first. That EEXIST is
            // carried to the end of the attempt, and the loop then reads the winner's file.
            rc = ::link(tmp.c_str(), file.c_str());
            err = errno;
            // Folders without hard links (some mounted file systems) can still refuse to replace.
            if (rc != 0 && err != EEXIST) {
                // RENAME_NOREPLACE keeps the same no-overwrite rule as link. On success the
                // temporary name is already gone and the unlink below has nothing to remove.
                rc = ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE);
                err = errno;
            }
        }
        ::unlink(tmp.c_str());
        // Both successful paths derive from the in-memory master, which is byte for byte what now
        // sits on disk.
        if (rc == 0) {
            if (int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
                ::fsync(dir); // the new name itself survives a crash
                ::close(dir);
            }
            DataKey k;
            k.derive(master);
            return k;
        }
        // A failed write reaches here with EIO and throws. Only EEXIST goes round for another
        // read.
        if (err != EEXIST)
            throw std::runtime_error("cannot create " + file.string() + ": " + std::strerror(err));
    }
    throw std::runtime_error("cannot create " + file.string() + ": it keeps appearing and vanishing");
}

// Subkey ids 1 and 2 under distinct 8-character contexts give independent keys, so a MAC key leak
// reveals nothing about the sealing key.
void DataKey::derive(const std::string &master) {
    const auto *mk = reinterpret_cast<const unsigned char *>(master.data());
    m_sealKey.assign(kKeySize, '\0');
    m_macKey.assign(kKeySize, '\0');
    crypto_kdf_derive_from_key(reinterpret_cast<unsigned char *>(m_sealKey.data()), kKeySize, 1, "orviseal",
                               mk);
    crypto_kdf_derive_from_key(reinterpret_cast<unsigned char *>(m_macKey.data()), kKeySize, 2, "orvilink",
                               mk);
}

// The output is laid out as nonce, then ciphertext, then tag. A 10-byte plaintext gives 24 + 10 +
// 16 = 50 bytes. A fresh random 24-byte nonce per call makes reuse under one key negligible.
std::string DataKey::seal(std::string_view plain, std::string_view context) const {
    std::string out(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + plain.size() +
                        crypto_aead_xchacha20poly1305_ietf_ABYTES,
                    '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    randombytes_buf(nonce, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
    unsigned long long len = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        nonce + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, &len,
        reinterpret_cast<const unsigned char *>(plain.data()), plain.size(),
        reinterpret_cast<const unsigned char *>(context.data()), context.size(), nullptr, nonce,
        reinterpret_cast<const unsigned char *>(m_sealKey.data()));
    // The encrypt call reports ciphertext plus tag as len, so this resize only confirms the size
    // reserved above.
    out.resize(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + len);
    return out;
}

std::optional<std::string> DataKey::open(std::string_view sealed, std::string_view context) const {
    constexpr size_t overhead =
        crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + crypto_aead_xchacha20poly1305_ietf_ABYTES;
    // Anything shorter than nonce plus tag (40 bytes) cannot be genuine and is rejected before
    // decryption.
    if (sealed.size() < overhead) return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.data());
    std::string out(sealed.size() - overhead, '\0');
    unsigned long long len = 0;
    // A wrong key, tampered bytes or a different context all fail authentication here and yield
    // nullopt, never partial plaintext.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char *>(out.data()), &len, nullptr,
            nonce + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
            sealed.size() - crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
            reinterpret_cast<const unsigned char *>(context.data()), context.size(), nonce,
            reinterpret_cast<const unsigned char *>(m_sealKey.data())) != 0)
        return std::nullopt;
    out.resize(len);
    return out;
}

// The MAC is 16 bytes of keyed BLAKE2b, returned as 32 lowercase hex characters.
std::string DataKey::sign(std::string_view message) const {
    unsigned char mac[16];
    crypto_generichash(mac, sizeof mac, reinterpret_cast<const unsigned char *>(message.data()),
                       message.size(), reinterpret_cast<const unsigned char *>(m_macKey.data()),
                       m_macKey.size());
    return toHex(std::string_view(reinterpret_cast<const char *>(mac), sizeof mac));
}

// The hex strings are compared in constant time after a length check, so uppercase hex or a
// truncated signature fails to verify.
bool DataKey::verify(std::string_view message, std::string_view signatureHex) const {
    const std::string expected = sign(message);
    return expected.size() == signatureHex.size() &&
           sodium_memcmp(expected.data(), signatureHex.data(), expected.size()) == 0;
}

} // namespace orvi::devserver
