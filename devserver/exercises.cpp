/*
 * Builds the drill question bank from a JSON file, adds multiple-choice vocabulary questions
 * generated from the glossary's tab-separated lines, and draws varied sets from it. writtenItem
 * checks each listed item, and vocabularyItem picks its wrong answers with a generator seeded from
 * the word. build runs both, then indexes the ids, throwing std::runtime_error at the first fault.
 * draw filters by level and skill, shuffles with the caller's generator, and skips repeated
 * passages, questions or sentence stems. spokenPieces cuts listening passages into speakable
 * pieces with pauses, and joinWavs splices the synthesized 16-bit mono WAV clips, with silence
 * between them, into one file.
 */
#include "exercises.h"
#include "glossary.h"
#include "speech.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

namespace orvi::devserver {

namespace {

// Every check failure goes through here, so messages read "exercise <name>: <what>" and build
// stops at the first one.
[[noreturn]] void bad(const std::string &item, const std::string &what) {
    throw std::runtime_error("exercise " + item + ": " + what);
}

// Serves as the test that an explanation is in Vietnamese: any byte at or above 0x80, that is any
// multi-byte UTF-8 character, passes.
bool hasNonAscii(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Applied only to written items; generated vocabulary ids are built elsewhere and not passed
// through this.
bool isIdChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// An absent key gives "" when optional and throws when required; a present key must be UTF-8 text,
// and a required one may not be only whitespace. The returned text is not trimmed.
std::string textField(const Json &item, const char *key, const std::string &name, bool required) {
    const auto it = item.find(key);
    if (it == item.end()) {
        if (required) bad(name, std::string("no \"") + key + "\"");
        return {};
    }
    if (!it->is_string()) bad(name, std::string("\"") + key + "\" is not text");
    std::string v = it->get<std::string>();
    if (!isValidUtf8(v)) bad(name, std::string("\"") + key + "\" is not UTF-8");
    if (required && trim(v).empty()) bad(name, std::string("\"") + key + "\" is empty");
    return v;
}

// A stable seed from a word, so that generated questions are the same on every start.
std::uint64_t fnv1a(std::string_view s) {
    // 64-bit FNV-1a: each byte is xored in and the hash then multiplied, so the same word always
    // gives the same seed on every run.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// An unknown or empty tag falls back to the generic word instead of failing.
const char *posInVietnamese(std::string_view pos) {
    static const std::map<std::string_view, const char *> names{
        {"n", "danh từ"},    {"v", "động từ"},   {"adj", "tính từ"},  {"adv", "trạng từ"},
        {"prep", "giới từ"}, {"pron", "đại từ"}, {"conj", "liên từ"}, {"det", "hạn định từ"},
        {"int", "thán từ"},  {"phr", "cụm từ"}};
    const auto it = names.find(pos);
    return it == names.end() ? "từ" : it->second;
}

// Only ", " separates meanings; a comma with no space after it stays inside a meaning. Example:
// "house, home, " gives ["house", "home"], because parts that are empty after trimming are
// dropped.
std::vector<std::string> splitMeanings(const std::string &vi) {
    std::vector<std::string> out;
    size_t pos = 0;
    // Using <= lets a text that ends right after ", " run one more, empty, round; pos then passes
    // the size by two and the loop ends.
    while (pos <= vi.size()) {
        const size_t comma = std::min(vi.find(", ", pos), vi.size());
        if (std::string part = trim(std::string_view(vi).substr(pos, comma - pos)); !part.empty())
            out.push_back(std::move(part));
        pos = comma + 2;
    }
    return out;
}

struct GlossLine {
    std::string term, pos, vi;
};

// Each line holds a term, a part of speech and meanings separated by tabs. Blank lines, lines
// starting with '#' and lines with fewer than two tabs are skipped, and everything after the
// second tab, tabs included, is the meaning text.
std::vector<GlossLine> glossLines(std::string_view tsv) {
    std::vector<GlossLine> out;
    size_t pos = 0;
    while (pos < tsv.size()) {
        const size_t end = std::min(tsv.find('\n', pos), tsv.size());
        const std::string_view line = tsv.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty() || line.front() == '#') continue;
        const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
        if (t1 == std::string_view::npos || t2 == std::string_view::npos) continue;
        out.push_back(
            {trim(line.substr(0, t1)), trim(line.substr(t1 + 1, t2 - t1 - 1)), trim(line.substr(t2 + 1))});
    }
    return out;
}

// "What does {word} mean?": its commonest meaning and three meanings of other words of the same
// part of speech that share none of its own.
Exercise vocabularyItem(const std::string &word, const std::string &level,
                        const std::vector<GlossLine> &gloss) {
    // name keeps the spaces of a multi-word term for error messages; the id below replaces them
    // with '-'.
    const std::string name = "v-" + word;
    // The first glossary row for the word gives the part of speech and the right answer, which is
    // that row's first meaning.
    const auto entry =
        std::find_if(gloss.begin(), gloss.end(), [&](const GlossLine &g) { return g.term == word; });
    if (entry == gloss.end()) bad(name, "\"" + word + "\" is not in the glossary");
    // own gathers the meanings of every row for this term, so no meaning listed under another row
    // of the same word can appear as a wrong option.
    std::set<std::string> own;
    for (const GlossLine &g : gloss)
        if (g.term == word)
            for (const std::string &m : splitMeanings(g.vi))
                own.insert(m);
    const std::vector<std::string> meanings = splitMeanings(entry->vi);
    if (meanings.empty()) bad(name, "\"" + word + "\" has no meaning in the glossary");

    std::vector<std::string> pool;
    // Seeding seen with own keeps the word's own meanings out of the pool, and the later inserts
    // keep two wrong options from reading alike.
    std::set<std::string> seen = own;
    for (const GlossLine &g : gloss) {
        // Candidates are other words of the same part of speech; each gives at most its first
        // meaning.
        if (g.pos != entry->pos || g.term == word) continue;
        const std::vector<std::string> theirs = splitMeanings(g.vi);
        // A word is skipped if any of its meanings matches any meaning of the target word.
        if (theirs.empty() ||
            std::any_of(theirs.begin(), theirs.end(), [&](const std::string &m) { return own.count(m); }))
            continue;
        if (seen.insert(theirs.front()).second) pool.push_back(theirs.front());
    }
    if (pool.size() < 3) bad(name, "too few other words of its part of speech in the glossary");

    // Seeding from the word makes the picks and the answer's position the same on every build, so
    // an item id always refers to the same options and answer.
    std::mt19937_64 random(fnv1a(word));
    std::vector<std::string> options;
    // Each pick is removed from the pool, so the three wrong options differ.
    for (int i = 0; i < 3; ++i) {
        const size_t at = random() % pool.size();
        options.push_back(pool[at]);
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // The answer slot is 0 to 3, and inserting the right meaning there gives four options.
    // Example: picks [x, y, z] with answer 2 give [x, y, meaning, z].
    const int answer = static_cast<int>(random() % 4);
    options.insert(options.begin() + answer, meanings.front());

    Exercise e;
    e.id = name;
    // For example "make up" gives the id "v-make-up".
    for (char &c : e.id)
        if (c == ' ') c = '-';
    e.type = "mcq";
    e.skill = "vocab";
    e.level = level;
    e.prompt = "“" + word + "” nghĩa là gì?";
    e.options = std::move(options);
    e.answer = answer;
    // The explanation shows the row's whole meaning text, not only the first meaning that the
    // options use.
    e.explanationVi = "“" + word + "” (" + posInVietnamese(entry->pos) + "): " + entry->vi + ".";
    return e;
}

Exercise writtenItem(const Json &item, size_t index) {
    // Errors are numbered from 1 until the item's own id is known.
    std::string name = "#" + std::to_string(index + 1);
    if (!item.is_object()) bad(name, "not an object");
    static const std::set<std::string> known{"id",     "type",    "skill",  "level",        "passage",
                                             "prompt", "options", "answer", "explanationVi"};
    // The id becomes the error name before it is checked, so even the message for a malformed id
    // names it.
    if (const auto id = item.find("id"); id != item.end() && id->is_string()) name = id->get<std::string>();
    // Any key outside the known set fails the whole bank, so a misspelt key stops the build
    // instead of being ignored.
    for (const auto &[key, value] : item.items())
        if (!known.count(key)) bad(name, "unknown key \"" + key + "\"");

    Exercise e;
    e.id = textField(item, "id", name, true);
    if (!std::all_of(e.id.begin(), e.id.end(), isIdChar) || e.id.size() > 40)
        bad(name, "an id is lower-case letters, digits and '-'");
    e.type = textField(item, "type", name, true);
    e.skill = textField(item, "skill", name, true);
    e.level = textField(item, "level", name, true);
    e.passage = textField(item, "passage", name, false);
    e.prompt = textField(item, "prompt", name, true);
    e.explanationVi = textField(item, "explanationVi", name, true);
    if (std::find(ExerciseBank::kLevels.begin(), ExerciseBank::kLevels.end(), e.level) ==
        ExerciseBank::kLevels.end())
        bad(name, "level \"" + e.level + "\" is not one of A1 to C1");
    // Because of hasNonAscii, an explanation written only in ASCII is rejected.
    if (!hasNonAscii(e.explanationVi)) bad(name, "the explanation is not in Vietnamese");

    const auto options = item.find("options");
    if (options == item.end() || !options->is_array()) bad(name, "\"options\" is not a list");
    for (const Json &o : *options) {
        if (!o.is_string() || trim(o.get<std::string>()).empty()) bad(name, "an option is empty or not text");
        // Each option must equal its trimmed form, so ordering pieces join with single spaces in
        // sentence() and duplicate options are compared exactly as written.
        if (o.get<std::string>() != trim(o.get<std::string>())) bad(name, "an option has spaces around it");
        e.options.push_back(o.get<std::string>());
    }

    const auto answer = item.find("answer");
    // An ordering item needs the skill "order", at least two pieces and no "answer" key, since the
    // stored order of the pieces is the answer.
    if (e.type == "order") {
        if (e.skill != "order") bad(name, "an ordering item has the kind \"order\"");
        if (e.options.size() < 2) bad(name, "an ordering item has two pieces or more");
        if (answer != item.end()) bad(name, "an ordering item has no \"answer\"");
    } else if (e.type == "mcq") {
        if (e.skill == "order" || std::find(ExerciseBank::kSkills.begin(), ExerciseBank::kSkills.end(),
                                            e.skill) == ExerciseBank::kSkills.end())
            bad(name, "kind \"" + e.skill + "\" is not one of grammar, vocab, reading, listening");
        if (e.options.size() < 2 || e.options.size() > 6) bad(name, "a question has two to six options");
        if (std::set<std::string>(e.options.begin(), e.options.end()).size() != e.options.size())
            bad(name, "two options read the same");
        if (answer == item.end() || !answer->is_number_integer()) bad(name, "\"answer\" is not an integer");
        // The answer is read as 64-bit, so a large or negative number fails the range check before
        // it is narrowed to int.
        const auto index = answer->get<std::int64_t>();
        if (index < 0 || index >= static_cast<std::int64_t>(e.options.size()))
            bad(name, "\"answer\" is not the index of an option");
        e.answer = static_cast<int>(index);
    } else {
        bad(name, "type \"" + e.type + "\" is neither mcq nor order");
    }
    if ((e.skill == "reading" || e.skill == "listening") && trim(e.passage).empty())
        bad(name, "a " + e.skill + " item has a passage");
    // A listening passage must split into speakable pieces here, so every listening item in the
    // bank has text that can be voiced.
    if (e.skill == "listening" && spokenPieces(e.passage).empty())
        bad(name, "the passage cannot be spoken (letters and . , ; : ! ? ' - only)");
    return e;
}

} // namespace

// The passage and audioUrl appear only when non-empty; ordering items carry no answer because the
// order of their options is the answer.
Json Exercise::toJson(const std::string &audioUrl) const {
    Json j = {{"id", id}, {"type", type}, {"skill", skill}, {"level", level}};
    if (!passage.empty()) j["passage"] = passage;
    j["prompt"] = prompt;
    j["options"] = options;
    if (type != "order") j["answer"] = answer;
    if (!audioUrl.empty()) j["audioUrl"] = audioUrl;
    j["explanationVi"] = explanationVi;
    return j;
}

// Written items are checked in file order and vocabulary items generated after them. Ids are
// checked for duplicates only at the end, across both, so a written id equal to a generated "v-"
// id also fails the build.
ExerciseBank ExerciseBank::build(std::string_view json, std::string_view glossaryTsv) {
    Json doc;
    try {
        doc = Json::parse(json);
    } catch (const nlohmann::json::exception &e) {
        // JSON syntax errors are rethrown as std::runtime_error with this prefix, so callers need
        // to catch only one type.
        throw std::runtime_error(std::string("exercise bank: ") + e.what());
    }
    if (!doc.is_object() || !doc.contains("items") || !doc["items"].is_array())
        throw std::runtime_error("exercise bank: no \"items\" list");

    ExerciseBank bank;
    const Json &items = doc["items"];
    for (size_t i = 0; i < items.size(); ++i)
        bank.m_items.push_back(writtenItem(items[i], i));

    if (const auto vocab = doc.find("vocab"); vocab != doc.end()) {
        if (!vocab->is_array()) throw std::runtime_error("exercise bank: \"vocab\" is not a list");
        // The glossary is parsed only when a "vocab" list exists.
        const std::vector<GlossLine> gloss = glossLines(glossaryTsv);
        for (const Json &group : *vocab) {
            // A missing level reads as "" and then fails the kLevels check.
            const std::string level = group.value("level", std::string());
            if (std::find(kLevels.begin(), kLevels.end(), level) == kLevels.end() ||
                !group.contains("words") || !group["words"].is_array())
                throw std::runtime_error("exercise bank: a vocabulary group needs a level and a word list");
            for (const Json &w : group["words"]) {
                if (!w.is_string()) throw std::runtime_error("exercise bank: a vocabulary word is not text");
                bank.m_items.push_back(vocabularyItem(w.get<std::string>(), level, gloss));
            }
        }
    }

    // m_byId holds positions rather than pointers, so the index stays correct when the bank is
    // returned or copied.
    for (size_t i = 0; i < bank.m_items.size(); ++i)
        if (!bank.m_byId.emplace(bank.m_items[i].id, i).second)
            bad(bank.m_items[i].id, "the id is used twice");
    return bank;
}

// A function-local static is built once, at the first call, and its initialisation is thread-safe
// under C++11. If build throws, the exception reaches the caller and the next call tries again.
const ExerciseBank &ExerciseBank::embedded() {
    static const ExerciseBank bank = build(embeddedExercisesJson(), embeddedGlossaryTsv());
    return bank;
}

std::vector<const Exercise *> ExerciseBank::draw(size_t limit, const std::string &level,
                                                 const std::string &skill, std::mt19937_64 &random) const {
    // An empty level or skill matches every item.
    std::vector<const Exercise *> matching;
    for (const Exercise &e : m_items) {
        if (!level.empty() && e.level != level) continue;
        if (!skill.empty() && e.skill != skill) continue;
        matching.push_back(&e);
    }
    // Items in random order, each kept only when neither its clip (the passage it is spoken
    // from, or read from) nor its question was met before in this set: two questions on one
    // passage would play the same clip twice.
    std::shuffle(matching.begin(), matching.end(), random);
    std::vector<const Exercise *> out;
    std::set<std::string> passages, questions;
    std::map<std::string, std::string> stems; // sentence stem → the type that used it
    for (const Exercise *e : matching) {
        if (out.size() >= limit) break;
        if (!e->passage.empty() && passages.count(e->passage)) continue;
        // The question key is the lower-cased passage, prompt and ordering sentence joined with
        // '|' and trimmed at both ends, so items that differ only in letter case count as one
        // question.
        if (questions.count(asciiLower(trim(e->passage + "|" + e->prompt + "|" + e->sentence())))) continue;
        const std::string stem = e->sentenceStem();
        // An item is skipped when its stem was already taken by an item of the other type; items
        // of the same type that share a stem may both appear. Example: "The bridge ___ in 1990."
        // and the ordering item "The bridge was built last year." both give "the bridge", so
        // whichever the shuffle puts first keeps the other out.
        if (const auto it = stems.find(stem); !stem.empty() && it != stems.end() && it->second != e->type)
            continue;
        if (!e->passage.empty()) passages.insert(e->passage);
        questions.insert(asciiLower(trim(e->passage + "|" + e->prompt + "|" + e->sentence())));
        // emplace keeps the first type recorded for a stem.
        if (!stem.empty()) stems.emplace(stem, e->type);
        out.push_back(e);
    }
    return out;
}

std::string Exercise::sentence() const {
    std::string out;
    if (type == "order")
        for (const std::string &piece : options)
            out += (out.empty() ? "" : " ") + piece;
    return out;
}

std::string Exercise::sentenceStem() const {
    // Only grammar questions and ordering items get a stem; other items return "" and are never
    // skipped by the stem check.
    if (skill != "grammar" && type != "order") return {};
    std::string key;
    int words = 0;
    bool inWord = false;
    for (const char c : asciiLower(type == "order" ? sentence() : prompt)) {
        // Letters, apostrophes, underscores and every non-ASCII byte count as word characters,
        // while digits, spaces and punctuation separate words, so a gap "___" is a word.
        const bool part =
            (c >= 'a' && c <= 'z') || c == '\'' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
        if (part) {
            // The scan stops at the start of a third word. In "The bridge ___ in 1990.", "the" is
            // word one, "bridge" gets a leading space as word two, and "___" would be word three,
            // so the key is "the bridge".
            if (!inWord && ++words > 2) break;
            if (!inWord && words == 2) key.push_back(' ');
            key.push_back(c);
        }
        inWord = part;
    }
    return key;
}

const Exercise *ExerciseBank::find(const std::string &id) const {
    const auto it = m_byId.find(id);
    // The pointer points into m_items and stays valid as long as the bank does.
    return it == m_byId.end() ? nullptr : &m_items[it->second];
}

// Text is cut at punctuation: . ! ? end a piece with a 450 ms pause and , ; : with 200 ms.
// Letters, apostrophes and hyphens are kept, whitespace becomes a space, and straight and curly
// double quotes are dropped. Any other byte, a digit for example, makes the whole passage
// unspeakable. Example: "Hello, world." gives "Hello" with 200 ms and "world", whose 450 ms
// becomes 0 as the last piece.
std::vector<SpokenPiece> spokenPieces(std::string_view passage) {
    constexpr size_t kMaxPiece = 60;
    std::vector<SpokenPiece> pieces;
    std::string current;
    const auto flush = [&](int pauseMs) {
        std::string text = trim(current);
        current.clear();
        if (text.empty()) {
            // Punctuation with no text before it, as the "!" in "Wait?!", lengthens the previous
            // piece's pause instead of making an empty piece; the longer pause wins.
            if (!pieces.empty()) pieces.back().pauseMs = std::max(pieces.back().pauseMs, pauseMs);
            return;
        }
        // Long clauses go in word-sized cuts.
        while (text.size() > kMaxPiece) {
            // The cut falls at the last space at or before byte 60, or at byte 60 itself when
            // there is none, which may split a word. Pieces cut this way get a short 60 ms pause.
            size_t cut = text.rfind(' ', kMaxPiece);
            if (cut == std::string::npos || cut == 0) cut = kMaxPiece;
            pieces.push_back({trim(std::string_view(text).substr(0, cut)), 60});
            text = trim(std::string_view(text).substr(cut));
        }
        if (!text.empty()) pieces.push_back({text, pauseMs});
    };
    for (size_t i = 0; i < passage.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(passage[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'' || c == '-')
            current.push_back(static_cast<char>(c));
        else if (c == ' ' || c == '\n' || c == '\t')
            current.push_back(' ');
        else if (c == '.' || c == '!' || c == '?')
            flush(450);
        else if (c == ',' || c == ';' || c == ':')
            flush(200);
        else if (c == '"')
            continue;
        else if (passage.substr(i, 3) == "’") { // a typographic apostrophe
            current.push_back('\'');
            // Skips the other two bytes of the three-byte apostrophe; the loop's ++i steps past
            // the first.
            i += 2;
        } else if (passage.substr(i, 3) == "“" || passage.substr(i, 3) == "”") {
            i += 2;
        } else
            return {};
    }
    // Whatever text remains after the last punctuation becomes the final piece.
    flush(0);
    // A single piece that isSpeakable rejects empties the whole result, so callers get every piece
    // or none.
    for (const SpokenPiece &p : pieces)
        if (!isSpeakable(p.text)) return {};
    // The last pause is always 0, whatever punctuation ended the passage, so the clip ends without
    // silence.
    if (!pieces.empty()) pieces.back().pauseMs = 0;
    return pieces;
}

namespace {
// WAV stores numbers little-endian; callers make sure the bytes read here lie inside the buffer.
std::uint32_t le32(const std::string &b, size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t le16(const std::string &b, size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}
// Little-endian writers for the WAV header that joinWavs builds.
void put32(std::string &out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void put16(std::string &out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

// The sample rate and the samples of a 16-bit mono PCM WAV.
bool readWav(const std::string &wav, std::uint32_t &rate, std::string_view &samples) {
    // The file must start with RIFF and then carry WAVE at byte 8; chunks follow from byte 12,
    // each a four-byte id and a 32-bit size.
    if (wav.size() < 12 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0) return false;
    bool format = false;
    for (size_t at = 12; at + 8 <= wav.size();) {
        const std::string id = wav.substr(at, 4);
        const size_t size = le32(wav, at + 4);
        const size_t body = at + 8;
        // The size is compared with the bytes remaining instead of adding body and size, so a huge
        // declared size cannot wrap around and pass.
        if (size > wav.size() - body) return false;
        if (id == "fmt ") {
            // Only format tag 1 (PCM), one channel and 16 bits per sample are accepted; the other
            // fmt fields are not read.
            if (size < 16 || le16(wav, body) != 1 || le16(wav, body + 2) != 1 || le16(wav, body + 14) != 16)
                return false;
            rate = le32(wav, body + 4);
            format = true;
        } else if (id == "data") {
            samples = std::string_view(wav).substr(body, size);
            // A data chunk counts only if a fmt chunk came before it; data first gives false.
            return format;
        }
        // A chunk of odd size is followed by one pad byte.
        at = body + size + (size & 1);
    }
    return false;
}
} // namespace

bool joinWavs(const std::vector<std::string> &wavs, const std::vector<int> &pausesMs, std::string &out) {
    std::uint32_t rate = 0;
    std::string pcm;
    for (size_t i = 0; i < wavs.size(); ++i) {
        std::uint32_t r = 0;
        std::string_view samples;
        // The first file fixes the rate; an unreadable file, or a later one with another rate,
        // makes the whole join fail.
        if (!readWav(wavs[i], r, samples) || (rate && r != rate)) return false;
        rate = r;
        pcm.append(samples);
        // Pause i follows file i; a missing entry means no pause, and a negative one counts as
        // zero.
        const int pause = i < pausesMs.size() ? pausesMs[i] : 0;
        // Silence is rate × ms / 1000 samples of two bytes each, so it stays a whole number of
        // samples. Example: 22050 Hz and 450 ms give 9922 samples, 19844 zero bytes.
        pcm.append(static_cast<size_t>(rate) * static_cast<size_t>(std::max(pause, 0)) / 1000 * 2, '\0');
    }
    // With no input files the rate stays 0; out is cleared only past this point, so it is left
    // untouched on every false return.
    if (!rate) return false;
    out.clear();
    out += "RIFF";
    // The RIFF size counts the 36 header bytes that follow this field plus the sample data.
    put32(out, static_cast<std::uint32_t>(36 + pcm.size()));
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, rate);
    // Byte rate is rate × 2 and block alignment 2, for one channel of 16-bit samples.
    put32(out, rate * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, static_cast<std::uint32_t>(pcm.size()));
    out += pcm;
    return true;
}

} // namespace orvi::devserver
