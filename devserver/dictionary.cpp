#include "app.h"
#include "gated_server.h"
#include "spoken_clips.h"

#include <fstream>
#include <sstream>

namespace orvi::devserver {

namespace {

constexpr const char *kWordnetPos[WordNet::PosCount] = {"n", "v", "adj", "adv"};
constexpr size_t kMaxGroups = 16;

std::string urlEncode(std::string_view s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
            out.push_back(static_cast<char>(c));
        else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string firstExample(const std::vector<std::string> &examples) {
    return examples.empty() ? std::string() : examples.front();
}

} // namespace

std::string App::audioLink(const std::string &word) const {
    // The media player cannot send a bearer token, so the link carries its own permission.
    return m_baseUrl + "/audio/us/" + urlEncode(word) + ".wav?sig=" + m_key.sign("audio:us:" + word);
}

Json App::dictionaryEntry(const std::string &word, bool rich) {
    const std::string key = Glossary::normalize(word);
    if (key.empty()) return nullptr;

    // Resolve the base form per part of speech: "books" is the noun "book" and the verb "book".
    std::vector<WordNet::Synset> synsets[WordNet::PosCount];
    std::string lemma = key;
    bool any = false;
    if (m_wordnet) {
        for (int p = 0; p < WordNet::PosCount; ++p) {
            const auto pos = static_cast<WordNet::Pos>(p);
            for (const auto &base : m_wordnet->baseForms(key, pos)) {
                synsets[p] = m_wordnet->synsets(base, pos);
                if (!synsets[p].empty()) {
                    if (!any) lemma = base;
                    any = true;
                    break;
                }
            }
        }
    }
    const std::string glossKey = glossaryKey(key);
    const auto *gloss = m_glossary.find(glossKey);
    if (!any && !gloss) return nullptr;
    if (!any && gloss) lemma = glossKey;

    Json senses = Json::array();
    Json groups = Json::array();
    std::set<std::string> glossPosUsed;
    for (int p = 0; p < WordNet::PosCount; ++p) {
        if (synsets[p].empty()) continue;
        const std::string vi = m_glossary.meaningFor(glossKey, kWordnetPos[p]);
        const char *pos = posName(kWordnetPos[p]);
        if (!vi.empty()) {
            glossPosUsed.insert(kWordnetPos[p]);
            Json sense = {{"pos", pos}, {"vi", vi}, {"def", synsets[p].front().definition}};
            if (const std::string ex = firstExample(synsets[p].front().examples); !ex.empty())
                sense["example"] = {{"en", ex}, {"vi", ""}};
            senses.push_back(std::move(sense));
        }
        if (!rich) continue;
        for (size_t i = 0; i < synsets[p].size() && groups.size() < kMaxGroups; ++i) {
            const auto &s = synsets[p][i];
            Json syn = Json::array();
            for (const auto &w : s.words) {
                if (asciiLower(w) == lemma || syn.size() >= 6) continue;
                syn.push_back({{"w", w}, {"vi", firstMeaningOf(w)}});
            }
            // The glossary gives one meaning per part of speech; it belongs to the commonest sense.
            groups.push_back({{"pos", pos},
                              {"def", s.definition},
                              {"vi", i == 0 ? vi : std::string()},
                              {"ex", s.examples},
                              {"syn", std::move(syn)}});
        }
    }
    // Meanings the glossary has for parts of speech that WordNet did not give (prepositions,
    // pronouns, or a word WordNet lacks altogether).
    if (gloss)
        for (const auto &g : *gloss)
            if (!glossPosUsed.count(g.pos)) senses.push_back({{"pos", posName(g.pos)}, {"vi", g.vi}});

    Json entry = {{"word", word}, {"lemma", lemma}};
    if (auto ipa = ipaFor(word)) entry["ipa"] = *ipa;
    // The link names the word as looked up, normalised: "Book." and "book" are one clip.
    if (const std::string spoken = Glossary::normalize(word); isSpeakable(spoken))
        entry["audioUs"] = audioLink(spoken);
    entry["senses"] = std::move(senses);
    if (rich) entry["senseGroups"] = std::move(groups);
    return entry;
}

std::string App::firstMeaningOf(const std::string &word) const {
    const std::string vi = m_glossary.meaning(Glossary::normalize(word));
    const size_t cut = std::min(vi.find(", "), vi.find("; "));
    return vi.substr(0, cut);
}

void App::serveAudio(const httplib::Request &req, httplib::Response &res) {
    const std::string word = req.matches[1].str();
    if (!m_key.verify("audio:us:" + word, req.get_param_value("sig"))) throw HttpError(401, "unauthorized");
    // Links are only ever made for normalised words; each clip is made and kept once.
    if (!isSpeakable(word) || Glossary::normalize(word) != word) throw HttpError(404, "not_found");
    const auto dir = m_cfg.dataDir / "audio" / "us";
    const auto file = dir / (toHex(tokenDigest(word)).substr(0, 32) + ".wav");
    {
        std::unique_lock lock(m_audioMutex);
        m_audioDone.wait(lock, [&] { return !m_audioInFlight.count(word); });
        if (!std::filesystem::exists(file)) {
            m_audioInFlight.insert(word);
            lock.unlock();
            std::error_code ec;
            std::filesystem::create_directories(dir, ec);
            const bool ok = synthesizeInChild(m_cfg.executable, word, file);
            lock.lock();
            m_audioInFlight.erase(word);
            m_audioDone.notify_all();
            if (!ok) throw HttpError(503, "audio_unavailable");
            // Any word can be asked for, so the clips are kept within a bound.
            trimClipCache(dir, m_cfg.audioCacheBytes);
        } else {
            std::error_code ec;
            std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now(), ec);
        }
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string clip = bytes.str();
    // Taken away by the bound just now: made again next time.
    if (clip.empty()) throw HttpError(503, "audio_unavailable");
    res.set_header("Cache-Control", "private, max-age=86400");
    res.set_header("Accept-Ranges", "bytes");
    // One range at most: a media player asks for one, and many would multiply the answer.
    const ByteRange range =
        parseByteRange(connection::rangeHeader().value_or(req.get_header_value("Range")), clip.size());
    if (range.kind == ByteRange::Unsatisfiable) {
        res.set_header("Content-Range", "bytes */" + std::to_string(clip.size()));
        throw HttpError(416, "range_not_satisfiable");
    }
    if (range.kind == ByteRange::Part) {
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                            std::to_string(range.last) + "/" + std::to_string(clip.size()));
        res.set_content(clip.substr(range.first, range.last - range.first + 1), "audio/wav");
        return;
    }
    res.status = 200;
    res.set_content(clip, "audio/wav");
}

void App::installDictionary(httplib::Server &svr) {
    svr.Get("/v1/dictionary/lookup",
            authed([this](const httplib::Request &req, httplib::Response &res, std::int64_t) {
                const std::string word = trim(req.get_param_value("word"));
                if (word.empty() || word.size() > 100 || !isValidUtf8(word))
                    throw HttpError(400, "bad_request");
                const bool rich = req.get_param_value("richVi") == "1";
                sendJson(res, 200, Json{{"word", word}, {"entry", dictionaryEntry(word, rich)}});
            }));

    svr.Get(R"(/v1/audio/us/(.+)\.wav)",
            open([this](const httplib::Request &req, httplib::Response &res) { serveAudio(req, res); }));
}

} // namespace orvi::devserver
