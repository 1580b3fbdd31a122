#pragma once

#include "attempts.h"
#include "clock.h"
#include "crypto.h"
#include "database.h"
#include "fsrs.h"
#include "glossary.h"
#include "grammar.h"
#include "http_util.h"
#include "speech.h"
#include "wordnet.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace orvi::devserver {

struct Config {
    std::filesystem::path dataDir;
    std::filesystem::path wordnetDir = "/usr/share/wordnet";
    std::filesystem::path executable; // this binary, for the speech child process
    Clock clock;
    bool logRequests = false;
    AttemptLimits attemptLimits;
    int hashSlots = 4;
    std::chrono::milliseconds hashWait{1000};
    // Spoken words kept on disk; past this the clips used longest ago go.
    std::uint64_t audioCacheBytes = 64ull << 20;
    // Sub-commands that only touch accounts skip loading WordNet and espeak-ng.
    bool languageData = true;
};

// The service: its state (database, keys, language data) and its routes under /v1.
class App {
public:
    explicit App(Config cfg);

    // Registers every route and the error and logging hooks.
    void install(httplib::Server &svr);
    // The public address, known once the socket is bound; audio links are built from it.
    void setBaseUrl(std::string base) { m_baseUrl = std::move(base); }

    Database &db() { return m_db; }
    const Clock &clock() const { return m_cfg.clock; }
    const DataKey &dataKey() const { return m_key; }

    // Accounts, shared with the demo seed and the sub-commands.
    std::int64_t createUser(Connection &c, const std::string &email, const std::string &password);
    void setTotpSecret(Connection &c, std::int64_t userId, const std::string &secret);
    std::optional<std::string> totpSecret(Connection &c, std::int64_t userId) const;
    std::optional<std::int64_t> userByEmail(Connection &c, const std::string &email);
    // Issues a pairing code valid for ten minutes from now.
    std::string issuePairCode(const std::string &deviceName);
    // The demo learners; the first gets at least `words` words, the extra ones older than its own.
    void seedDemo(int words = 0);
    void fillDemoWords(Connection &c, std::int64_t user, int words);

    // The word list and its cards, shared with the demo seed.
    struct SavedWord {
        std::int64_t id;
        bool deduped;
    };
    SavedWord saveWord(Connection &c, std::int64_t userId, const std::string &term,
                       const std::string &meaningVi, const std::optional<std::string> &ipa,
                       const std::string &sourceType, const std::optional<std::string> &sourceSentence,
                       const std::optional<std::string> &examples);

private:
    // The OCR route (ocr.cpp) uses the routes' wrapper and the translation.
    friend class OcrRoute;
    // Classes and their tests (classes.cpp) use the routes' wrappers and the word helpers.
    friend class ClassBook;
    // Mock exams, the tutor, courses and pronunciation scoring, each in its own file.
    friend class ExamRoutes;
    friend class TutorRoute;
    friend class CourseRoutes;
    friend class PronounceRoute;
    using Authed = std::function<void(const httplib::Request &, httplib::Response &, std::int64_t)>;
    using Open = std::function<void(const httplib::Request &, httplib::Response &)>;
    httplib::Server::Handler open(Open f);
    // Runs a password hash in one of the few slots; 503 busy when none comes free in time.
    template <typename F> void hashing(F &&f) {
        if (!m_hashSlots.run(std::forward<F>(f))) throw HttpError(503, "busy", 1);
    }
    httplib::Server::Handler authed(Authed f);
    std::optional<std::int64_t> authenticate(const httplib::Request &req);

    void installAccounts(httplib::Server &svr);
    void installSettings(httplib::Server &svr);
    void installDevices(httplib::Server &svr);
    void installVocab(httplib::Server &svr);
    void installTranslate(httplib::Server &svr);
    void installDictionary(httplib::Server &svr);
    void installReview(httplib::Server &svr);
    void installExercises(httplib::Server &svr);
    void installGrammar(httplib::Server &svr);

    Json signInAnswer(Connection &c, std::int64_t userId);
    Json settingsAnswer(Connection &c, std::int64_t userId);
    Json translateWord(const std::string &text);
    Json translateSentence(const std::string &text);
    // The glossary key for a word, trying its base forms when the form itself is unknown.
    std::string glossaryKey(const std::string &normalized) const;
    std::optional<std::string> ipaFor(const std::string &text);
    Json dictionaryEntry(const std::string &word, bool rich);
    std::string audioLink(const std::string &word) const;
    std::string firstMeaningOf(const std::string &word) const;
    void serveAudio(const httplib::Request &req, httplib::Response &res);

    Config m_cfg;
    Database m_db;
    DataKey m_key;
    const Glossary &m_glossary;
    std::unique_ptr<WordNet> m_wordnet;
    std::unique_ptr<GrammarChecker> m_grammar;
    std::unique_ptr<Phonemizer> m_phonemizer;
    Fsrs m_fsrs;
    HashSlots m_hashSlots;
    std::string m_baseUrl;

    // Audio clips being made right now: a second request for the same clip waits for the
    // first instead of starting its own synthesis.
    std::mutex m_audioMutex;
    std::condition_variable m_audioDone;
    std::set<std::string> m_audioInFlight;
};

// The bearer token of a request, when it carries a plausible one.
std::optional<std::string> bearerTokenOf(const httplib::Request &req);

// A word record as the client reads it, from the columns id, term, meaning_vi, ipa,
// source_type, source_sentence, examples, created_at starting at `first`.
Json vocabJson(const Statement &st, int first);
inline constexpr const char *kVocabColumns =
    "v.id, v.term, v.meaning_vi, v.ipa, v.source_type, v.source_sentence, v.examples, v.created_at";

} // namespace orvi::devserver
