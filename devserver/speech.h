#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvi::devserver {

// IPA for English text from espeak-ng. The library keeps global state, so every call goes
// through one lock; answers are remembered because the same words come back all the time.
class Phonemizer {
public:
    // nullptr when espeak-ng or its en-us voice cannot be loaded.
    static std::unique_ptr<Phonemizer> open();
    ~Phonemizer();

    // "/həlˈoʊ/" for "hello"; nullopt for text espeak-ng gives nothing for.
    std::optional<std::string> ipa(std::string_view text);

private:
    Phonemizer() = default;
    std::mutex m_mutex;
    std::unordered_map<std::string, std::string> m_cache;
};

// Speaks `text` with the en-us voice into a 16-bit mono WAV file. Used by the `speak`
// sub-command, which the service runs as a child process so that synthesis never holds the
// lock that IPA look-ups need.
bool synthesizeWav(std::string_view text, const std::filesystem::path &out);

// Runs `exe speak --out <tmp> -- <text>` and moves the result to `out`. Blocks the calling
// request only, for at most `deadline`: a child still running then is killed. The child gets
// no descriptor of the service beyond standard error (stdin and stdout are /dev/null).
bool synthesizeInChild(const std::filesystem::path &exe, std::string_view text,
                       const std::filesystem::path &out,
                       std::chrono::milliseconds deadline = std::chrono::seconds(10));

// Only short, plain English is sent to the synthesiser.
bool isSpeakable(std::string_view text);

} // namespace orvi::devserver
