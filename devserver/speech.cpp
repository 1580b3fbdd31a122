/*
 * Turns short English text into IPA and into spoken WAV audio with espeak-ng, and runs synthesis
 * in a child process with a deadline. Phonemizer initialises the library in open and terminates it
 * when destroyed; ipa serialises calls with its mutex and caches answers. synthesizeWav
 * initialises and terminates the library around one utterance and collects samples through collect
 * into g_samples. synthesizeInChild has a child write to a temporary path and renames that file
 * over `out` only after a clean exit.
 */
#include "speech.h"

#include <espeak-ng/speak_lib.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace orvi::devserver {

namespace {

// Set by initEspeak from espeak_Initialize and later written into the WAV header.
int g_sampleRate = 0;
// Points at synthesizeWav's local buffer only while espeak_Synth runs; collect drops samples while
// it is null.
std::vector<std::int16_t> *g_samples = nullptr;

int collect(short *wav, int count, espeak_EVENT *) {
    if (wav && count > 0 && g_samples) g_samples->insert(g_samples->end(), wav, wav + count);
    return 0;
}

bool initEspeak() {
    // Returns the output sample rate; zero or below means the library could not start.
    g_sampleRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (g_sampleRate <= 0) return false;
    return espeak_SetVoiceByName("en-us") == EE_OK;
}

// Written little-endian whatever the host, as WAV requires: 0x1234 goes out as 0x34, then 0x12.
void put16(std::ofstream &f, std::uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    f.write(b, 2);
}

void put32(std::ofstream &f, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        f.put(static_cast<char>((v >> (8 * i)) & 0xff));
}

} // namespace

// Accepts 1 to 64 bytes made of ASCII letters, space, hyphen, apostrophe and full stop, with at
// least one letter. "o'clock." passes; "3 pm", "..." and any text with a non-ASCII byte fail.
bool isSpeakable(std::string_view text) {
    if (text.empty() || text.size() > 64) return false;
    bool letter = false;
    for (unsigned char c : text) {
        const bool isLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        letter |= isLetter;
        if (!isLetter && c != ' ' && c != '-' && c != '\'' && c != '.') return false;
    }
    return letter;
}

std::unique_ptr<Phonemizer> Phonemizer::open() {
    if (!initEspeak()) return nullptr;
    return std::unique_ptr<Phonemizer>(new Phonemizer);
}

Phonemizer::~Phonemizer() {
    espeak_Terminate();
}

std::optional<std::string> Phonemizer::ipa(std::string_view text) {
    if (!isSpeakable(text)) return std::nullopt;
    // This copy must outlive the loop below because ptr points into it; it is also the cache key.
    const std::string key(text);
    std::lock_guard lock(m_mutex);
    if (auto it = m_cache.find(key); it != m_cache.end()) return it->second;
    std::string out;
    const void *ptr = key.c_str();
    // One call gives one clause; keep going until espeak-ng has used up the text.
    while (ptr) {
        // Moves ptr past the clause it read and sets it to null at the end of the text, which ends
        // the loop.
        const char *ph = espeak_TextToPhonemes(&ptr, espeakCHARS_AUTO, espeakPHONEMES_IPA);
        if (!ph) break;
        std::string part(ph);
        while (!part.empty() && (part.back() == ' ' || part.back() == '\n'))
            part.pop_back();
        while (!part.empty() && part.front() == ' ')
            part.erase(part.begin());
        // A clause that is only white space adds nothing, not even a separator.
        if (part.empty()) continue;
        if (!out.empty()) out += ' ';
        out += part;
    }
    // Empty results are not cached, so such text goes to espeak-ng again on every call.
    if (out.empty()) return std::nullopt;
    out = "/" + out + "/";
    // The whole cache is dropped once it holds more than 20000 entries; no single entry is
    // evicted.
    if (m_cache.size() > 20000) m_cache.clear();
    m_cache.emplace(key, out);
    return out;
}

bool synthesizeWav(std::string_view text, const std::filesystem::path &out) {
    if (!isSpeakable(text) || !initEspeak()) return false;
    espeak_SetParameter(espeakRATE, 150, 0);
    std::vector<std::int16_t> samples;
    g_samples = &samples;
    espeak_SetSynthCallback(collect);
    const std::string s(text);
    // The size counts the terminating NUL. espeak_Synchronize below waits for synthesis to finish
    // before g_samples is cleared.
    const auto rc =
        espeak_Synth(s.c_str(), s.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_AUTO, nullptr, nullptr);
    espeak_Synchronize();
    g_samples = nullptr;
    espeak_Terminate();
    if (rc != EE_OK || samples.empty()) return false;

    std::ofstream f(out, std::ios::binary | std::ios::trunc);
    // Each 16-bit sample takes two bytes. The 44-byte header puts 36 + dataBytes in the RIFF size.
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    f.write("RIFF", 4);
    put32(f, 36 + dataBytes);
    f.write("WAVEfmt ", 8);
    put32(f, 16);
    put16(f, 1); // PCM
    put16(f, 1); // mono
    put32(f, static_cast<std::uint32_t>(g_sampleRate));
    // Byte rate and block align for mono 16-bit audio: at 22050 Hz that is 44100 bytes a second
    // and 2 bytes a frame.
    put32(f, static_cast<std::uint32_t>(g_sampleRate * 2));
    put16(f, 2);
    put16(f, 16);
    f.write("data", 4);
    put32(f, dataBytes);
    for (std::int16_t v : samples)
        put16(f, static_cast<std::uint16_t>(v));
    return static_cast<bool>(f.flush());
}

bool synthesizeInChild(const std::filesystem::path &exe, std::string_view text,
                       const std::filesystem::path &out, std::chrono::milliseconds deadline) {
    static std::atomic<unsigned> serial{0};
    // The pid and a per-process serial keep concurrent calls for the same `out` from sharing one
    // temporary file.
    const std::filesystem::path tmp =
        out.string() + ".part" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
    std::string exeStr = exe.string(), tmpStr = tmp.string(), textStr(text);
    std::string a0 = "orvi-devserver", a1 = "speak", a2 = "--out", a4 = "--";
    // "--" ends the options, so text that starts with a hyphen, such as "-ing", reaches the child
    // as text.
    char *argv[] = {a0.data(), a1.data(), a2.data(), tmpStr.data(), a4.data(), textStr.data(), nullptr};

    // The service blocks SIGINT/SIGTERM for its signal thread; the child must not inherit that.
    // Its own process group lets a late child be killed whole.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // Group id 0 makes the child the leader of a new group whose id is its pid, which kill(-pid)
    // below relies on.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    // Learners' sockets, the listening socket and the database stay with the service: a child
    // holding a client's connection would keep it open after the service closed it.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Closes every descriptor above standard error in the child.
    posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exeStr.c_str(), &files, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return false;

    const auto end = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    bool exited = false;
    // Between polls the wait is 1, 2, 4, 8 and 16 ms, then 20 ms each round until the deadline.
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            exited = true;
            break;
        }
        // Any waitpid error other than an interrupted call stops the waiting, and the child is
        // then treated as not exited.
        if (done < 0 && errno != EINTR) break;
        if (std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    std::error_code ec;
    // A child still running at its deadline is killed along with its whole group, then reaped so
    // that no zombie remains.
    if (!exited) {
        ::kill(-pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::filesystem::remove(tmp, ec);
        return false;
    }
    // Death by a signal or a non-zero exit counts as failure, and the partial file is removed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    // rename() is atomic: a concurrent reader sees the old state or the whole file.
    std::filesystem::rename(tmp, out, ec);
    // If the rename fails, the temporary file is removed and false is returned.
    if (ec) std::filesystem::remove(tmp, ec);
    return !ec;
}

} // namespace orvi::devserver
