#pragma once

// Speech recognition through SAPI 5, free of Qt so that mingw-w64 can build it on Linux.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvi::speechwin {

enum class Event {
    Listening,    // the microphone is open
    Partial,      // text: the words so far
    Final,        // text: the words recognised
    NotListening, // the listening ended without a result (silence, time limit, cancel)
    Error,        // text: what failed
};

struct Options {
    // The words to choose between (the target first); empty for free speech (dictation).
    std::vector<std::wstring> words;
    int listenForMs = 8000;
    int pauseForMs = 3000;
    bool partials = true;
};

// Called on the recogniser's own thread; the last event of a listening is Final, NotListening or
// Error (Error is followed by NotListening).
using Callback = std::function<void(Event event, const std::wstring &text)>;

// The words of a target as the grammar takes them: lower case, split at anything but letters,
// digits and apostrophes.
std::vector<std::wstring> grammarWords(const std::wstring &text);

// A session end measured by the clock: the time limit, and the pause after the last sound (or
// after the start, while nothing was heard).
struct Deadline {
    int listenForMs, pauseForMs;
    long long startMs = 0, lastSoundMs = -1;
    bool over(long long nowMs) const {
        if (nowMs - startMs >= listenForMs) return true;
        const long long quietSince = lastSoundMs < 0 ? startMs : lastSoundMs;
        return nowMs - quietSince >= pauseForMs;
    }
};

// One in-process SAPI recogniser on a worker thread of its own (COM lives there).
class Recognizer {
public:
    Recognizer();
    ~Recognizer();
    Recognizer(const Recognizer &) = delete;
    Recognizer &operator=(const Recognizer &) = delete;

    // Starts SAPI with the default microphone; false when there is no recogniser or no input.
    bool open();
    // Ends any running listening (it reports NotListening) and starts another.
    bool listen(const Options &options, Callback callback);
    void cancel();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace orvi::speechwin
