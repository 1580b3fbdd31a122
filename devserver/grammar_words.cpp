/*
 * Answers lookups on small fixed lists of lowercase English words, and builds word forms (third
 * person, plural, past, participle, -ing, superlative) for the grammar rules. Every list is a
 * function-local static set or table of string_views over literals; each is built once on its
 * first call and never changed afterwards. The lists are independent, so one word can be in
 * several: "work" is both uncountable and a common verb, and "son" is both countable and a
 * Vietnamese name. The form builders check a fixed table of exceptions first and then fall back to
 * suffix rules, and the -ed and -ing rules share one helper.
 */
#include "grammar_words.h"

#include <array>
#include <unordered_map>
#include <unordered_set>

namespace orvi::devserver::words {

namespace {

using Set = std::unordered_set<std::string_view>;

// True only for an exact, case-sensitive member; every list holds lowercase entries, so a word
// must be lowered before the lookup to match.
bool in(const Set &set, std::string_view w) {
    return set.count(w) > 0;
}

// The size test comes first, so the substr never starts before the string, and a tail longer than
// the word simply gives false.
bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Lowercase letters only, and y is not a vowel here, so the y rules below turn "study" into
// "studies" but leave "play" as "plays".
bool isVowel(char c) {
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

} // namespace

// Lookups are exact, so plural misspellings such as "informations" or "advices" are not in this
// list.
bool isUncountable(std::string_view w) {
    static const Set set{
        "information", "advice",   "money",     "homework",  "furniture", "water",       "news",
        "knowledge",   "luggage",  "baggage",   "equipment", "traffic",   "music",       "bread",
        "rice",        "milk",     "research",  "evidence",  "progress",  "fun",         "weather",
        "coffee",      "sugar",    "salt",      "air",       "time",      "work",        "housework",
        "vocabulary",  "grammar",  "pollution", "rain",      "snow",      "electricity", "garbage",
        "rubbish",     "software", "patience",  "happiness", "stuff",     "jewelry",     "jewellery",
        "scenery",     "cash",     "meat",      "juice",     "tea",       "butter",      "cheese"};
    return in(set, w);
}

// Only singular forms are listed, so "cars" gives false; repeated entries in the literal collapse
// into one set member.
bool isCountable(std::string_view w) {
    static const Set set{
        "mother",    "father",    "grandmother", "grandfather", "wife",     "husband",    "classmate",
        "car",       "dog",       "cat",         "house",       "book",     "job",        "computer",
        "phone",     "bike",      "bicycle",     "brother",     "sister",   "friend",     "teacher",
        "student",   "doctor",    "engineer",    "nurse",       "problem",  "idea",       "question",
        "apartment", "room",      "pen",         "pencil",      "bag",      "ticket",     "camera",
        "laptop",    "boyfriend", "girlfriend",  "son",         "daughter", "baby",       "garden",
        "map",       "umbrella",  "meeting",     "test",        "exam",     "party",      "trip",
        "farmer",    "singer",    "driver",      "worker",      "lawyer",   "writer",     "actor",
        "player",    "manager",   "waiter",      "dictionary",  "table",    "chair",      "window",
        "door",      "bed",       "shop",        "restaurant",  "hotel",    "school",     "hospital",
        "company",   "village",   "city",        "country",     "movie",    "film",       "song",
        "picture",   "photo",     "letter",      "email",       "message",  "story",      "lesson",
        "class",     "course",    "week",        "year",        "month",    "day",        "hour",
        "minute",    "apple",     "orange",      "banana",      "egg",      "sandwich",   "cake",
        "cup",       "bottle",    "glass",       "box",         "key",      "watch",      "shirt",
        "dress",     "hat",       "shoe",        "desk",        "boy",      "girl",       "man",
        "woman",     "child",     "person",      "student",     "uncle",    "aunt",       "cousin",
        "neighbor",  "neighbour", "pet",         "bird",        "fish",     "horse",      "river",
        "lake",      "mountain",  "island",      "street",      "road",     "bridge",     "building",
        "office",    "kitchen",   "bathroom",    "bedroom",     "factory",  "farm",       "market",
        "park",      "station",   "airport",     "museum",      "library",  "university", "holiday",
        "present",   "gift",      "game",        "toy",         "plan",     "goal",       "reason",
        "mistake",   "answer",    "word",        "sentence",    "page"};
    return in(set, w);
}

// Only the plural forms are here, so "child" gives false while "children" gives true.
bool isIrregularPlural(std::string_view w) {
    static const Set set{"people", "children", "men", "women", "teeth", "feet", "mice", "geese"};
    return in(set, w);
}

// Base forms only: "goes" or "went" give false. Some entries are also nouns in other lists, such
// as "plan", "shop", "work" and "rain".
bool isCommonVerb(std::string_view w) {
    static const Set set{
        "go",    "come",     "like",     "love",   "want",     "need",       "work",     "live",   "play",
        "study", "eat",      "drink",    "have",   "do",       "watch",      "read",     "write",  "speak",
        "know",  "think",    "make",     "take",   "get",      "see",        "look",     "walk",   "run",
        "swim",  "teach",    "learn",    "help",   "try",      "use",        "feel",     "say",    "tell",
        "buy",   "cook",     "sleep",    "wake",   "leave",    "start",      "finish",   "visit",  "enjoy",
        "hate",  "prefer",   "travel",   "drive",  "ride",     "listen",     "talk",     "call",   "meet",
        "stay",  "wash",     "clean",    "sing",   "dance",    "understand", "remember", "forget", "believe",
        "hope",  "wish",     "cost",     "seem",   "become",   "bring",      "begin",    "keep",   "give",
        "find",  "spend",    "win",      "lose",   "pay",      "send",       "grow",     "draw",   "fly",
        "wear",  "catch",    "change",   "carry",  "happen",   "rain",       "snow",     "cry",    "laugh",
        "smile", "practise", "practice", "arrive", "return",   "miss",       "hurt",     "agree",  "plan",
        "open",  "close",    "sell",     "fix",    "teach",    "wait",       "sit",      "stand",  "move",
        "dream", "worry",    "study",    "go",     "exercise", "jog",        "shop",     "relax",  "chat"};
    return in(set, w);
}

// Besides frequency words, it also holds focus adverbs such as "also", "just" and "only".
bool isFrequencyAdverb(std::string_view w) {
    static const Set set{"always", "usually",  "often",     "sometimes",  "never",       "rarely",
                         "seldom", "also",     "really",    "still",      "just",        "only",
                         "even",   "normally", "generally", "frequently", "occasionally"};
    return in(set, w);
}

// "usually" and "sometimes" are both here and in the frequency adverbs, so a word can answer true
// to both tests.
bool isClauseOpener(std::string_view w) {
    static const Set set{"and",  "but",   "because",   "so",      "when",     "if",
                         "or",   "while", "although",  "though",  "before",   "after",
                         "then", "since", "as",        "until",   "whenever", "where",
                         "now",  "today", "yesterday", "usually", "sometimes"};
    return in(set, w);
}

// Besides number words, it matches "several", "these", "those" and "both"; digits such as "2" are
// not in it.
bool isNumberAboveOne(std::string_view w) {
    static const Set set{"two",      "three",   "four",    "five",      "six",      "seven",
                         "eight",    "nine",    "ten",     "eleven",    "twelve",   "thirteen",
                         "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen",
                         "twenty",   "thirty",  "forty",   "fifty",     "sixty",    "seventy",
                         "eighty",   "ninety",  "several", "these",     "those",    "both"};
    return in(set, w);
}

// Holds both singular and plural forms, and also "ages" and "long", which are not units
// themselves.
bool isTimeUnit(std::string_view w) {
    static const Set set{"second", "seconds", "minute",  "minutes",   "hour",   "hours", "day",
                         "days",   "week",    "weeks",   "month",     "months", "year",  "years",
                         "decade", "decades", "century", "centuries", "ages",   "long"};
    return in(set, w);
}

// Entries keep their inner periods but lack the final one, so a word matches only with its last
// period stripped: "e.g" and "dr" match, while "e.g." and "dr." do not.
bool isAbbreviation(std::string_view w) {
    static const Set set{"mr",  "mrs", "ms", "dr", "prof", "st",  "e.g", "i.e",
                         "etc", "vs",  "no", "jr", "sr",   "a.m", "p.m"};
    return in(set, w);
}

// Only the lowered word is checked, so the answer says nothing about whether the learner actually
// wrote the capital.
bool isCapitalisedName(std::string_view w) {
    static const Set set{"monday",     "tuesday",   "wednesday", "thursday", "friday",    "saturday",
                         "sunday",     "january",   "february",  "april",    "june",      "july",
                         "august",     "september", "october",   "november", "december",  "english",
                         "vietnamese", "vietnam",   "french",    "chinese",  "japanese",  "korean",
                         "american",   "british",   "england",   "america",  "china",     "japan",
                         "korea",      "france",    "thailand",  "hanoi",    "london",    "australia",
                         "australian", "german",    "germany",   "spanish",  "christmas", "singapore"};
    return in(set, w);
}

// Some entries are also English words: "long" is also a time unit here, and "son" is also a
// countable noun.
bool isVietnameseName(std::string_view w) {
    static const Set set{
        "nguyen", "tran",  "le",     "pham",   "hoang",    "huynh",    "phan",  "vu",    "vo",     "dang",
        "bui",    "ngo",   "duong",  "ly",     "minh",     "lan",      "hoa",   "nam",   "linh",   "huong",
        "tuan",   "anh",   "hung",   "mai",    "thu",      "trang",    "ha",    "hai",   "duc",    "quang",
        "thanh",  "hieu",  "khanh",  "phuong", "ngoc",     "thao",     "vy",    "dung",  "hanh",   "hien",
        "huy",    "khoa",  "kien",   "loan",   "nga",      "nhung",    "oanh",  "quynh", "son",    "tam",
        "thuy",   "tien",  "trung",  "uyen",   "vinh",     "yen",      "dat",   "binh",  "cuong",  "giang",
        "hue",    "hang",  "phong",  "thang",  "viet",     "bao",      "chau",  "diep",  "hoai",   "kim",
        "lam",    "long",  "luan",   "nhi",    "phuc",     "quan",     "tai",   "thinh", "toan",   "tri",
        "tung",   "xuan",  "saigon", "danang", "haiphong", "nhatrang", "dalat", "hcmc",  "mekong", "halong",
        "sapa",   "hoian", "cantho", "vung",   "tau",      "pho",      "banh",  "ao",    "dai",    "tet"};
    return in(set, w);
}

// Four verbs are checked first. After them, sibilant and o endings take -es ("watch" → "watches",
// "echo" → "echoes"), and consonant plus y becomes -ies ("study" → "studies"). Everything else
// takes -s ("play" → "plays"), and an empty verb gives "s".
std::string thirdPerson(std::string_view v) {
    if (v == "have") return "has";
    if (v == "do") return "does";
    if (v == "go") return "goes";
    if (v == "be") return "is";
    std::string s(v);
    if (endsWith(v, "s") || endsWith(v, "x") || endsWith(v, "z") || endsWith(v, "ch") || endsWith(v, "sh") ||
        endsWith(v, "o"))
        return s + "es";
    // The size guard keeps the look at the letter before y inside the string, so a lone "y"
    // becomes "ys".
    if (s.size() > 1 && s.back() == 'y' && !isVowel(s[s.size() - 2]))
        return s.substr(0, s.size() - 1) + "ies";
    return s + "s";
}

// Uses the same suffix rules as thirdPerson after a table of exceptions: "box" → "boxes", "city" →
// "cities", "day" → "days", "potato" → "potatoes".
std::string plural(std::string_view n) {
    // The table overrides the rules below: without it, "photo", "piano" and "radio" would get
    // "-oes" and "fish" would get "fishes". The f-to-v words have no rule of their own.
    static const std::unordered_map<std::string_view, std::string_view> irregular{
        {"child", "children"}, {"man", "men"},       {"woman", "women"}, {"person", "people"},
        {"foot", "feet"},      {"tooth", "teeth"},   {"mouse", "mice"},  {"knife", "knives"},
        {"wife", "wives"},     {"life", "lives"},    {"leaf", "leaves"}, {"half", "halves"},
        {"shelf", "shelves"},  {"thief", "thieves"}, {"fish", "fish"},   {"sheep", "sheep"},
        {"photo", "photos"},   {"piano", "pianos"},  {"radio", "radios"}};
    if (auto it = irregular.find(n); it != irregular.end()) return std::string(it->second);
    std::string s(n);
    if (endsWith(n, "s") || endsWith(n, "x") || endsWith(n, "z") || endsWith(n, "ch") || endsWith(n, "sh") ||
        endsWith(n, "o"))
        return s + "es";
    if (s.size() > 1 && s.back() == 'y' && !isVowel(s[s.size() - 2]))
        return s.substr(0, s.size() - 1) + "ies";
    return s + "s";
}

// Order matters: consonant-sound prefixes are tried before silent-h ones, and both before the
// first letter. So "university" stops at "uni" and gives false, "hourly" gives true, and
// "umbrella" matches no prefix, so its u gives true. substr clamps on a word shorter than a
// prefix, so "u" just fails the comparisons.
bool startsWithVowelSound(std::string_view w) {
    if (w.empty()) return false;
    // A consonant sound behind a vowel letter: "a university", "a European", "a one-way ticket".
    for (std::string_view p :
         {"uni", "use", "usa", "usu", "ute", "uti", "ure", "uro", "eu", "ewe", "one", "once", "ubiq"})
        if (w.substr(0, p.size()) == p) return false;
    // A silent h: "an hour", "an honest man".
    for (std::string_view p : {"hour", "honest", "honor", "honour", "heir"})
        if (w.substr(0, p.size()) == p) return true;
    return isVowel(w[0]);
}

namespace {

// Three views into string literals, so the table owns no memory.
struct Irregular {
    std::string_view base, past, participle;
};

// The irregular verbs learners write most.
const std::array<Irregular, 86> &irregulars() {
    // The array size must equal the number of entries: one entry too many fails to compile, and
    // one too few leaves an empty triple at the end. Order matters only where a form is shared,
    // since lookups return the first match.
    static const std::array<Irregular, 86> list{{
        {"be", "was", "been"},
        {"become", "became", "become"},
        {"begin", "began", "begun"},
        {"break", "broke", "broken"},
        {"bring", "brought", "brought"},
        {"build", "built", "built"},
        {"buy", "bought", "bought"},
        {"catch", "caught", "caught"},
        {"choose", "chose", "chosen"},
        {"come", "came", "come"},
        {"cost", "cost", "cost"},
        {"cut", "cut", "cut"},
        {"do", "did", "done"},
        {"draw", "drew", "drawn"},
        {"drink", "drank", "drunk"},
        {"drive", "drove", "driven"},
        {"eat", "ate", "eaten"},
        {"fall", "fell", "fallen"},
        {"feel", "felt", "felt"},
        {"fight", "fought", "fought"},
        {"find", "found", "found"},
        {"fly", "flew", "flown"},
        {"forget", "forgot", "forgotten"},
        {"get", "got", "got"},
        {"give", "gave", "given"},
        {"go", "went", "gone"},
        {"grow", "grew", "grown"},
        {"have", "had", "had"},
        {"hear", "heard", "heard"},
        {"hide", "hid", "hidden"},
        {"hit", "hit", "hit"},
        {"hold", "held", "held"},
        {"hurt", "hurt", "hurt"},
        {"keep", "kept", "kept"},
        {"know", "knew", "known"},
        {"learn", "learnt", "learnt"},
        {"leave", "left", "left"},
        {"lend", "lent", "lent"},
        {"let", "let", "let"},
        {"lose", "lost", "lost"},
        {"make", "made", "made"},
        {"mean", "meant", "meant"},
        {"meet", "met", "met"},
        {"pay", "paid", "paid"},
        {"put", "put", "put"},
        {"read", "read", "read"},
        {"ride", "rode", "ridden"},
        {"ring", "rang", "rung"},
        {"rise", "rose", "risen"},
        {"run", "ran", "run"},
        {"say", "said", "said"},
        {"see", "saw", "seen"},
        {"sell", "sold", "sold"},
        {"send", "sent", "sent"},
        {"set", "set", "set"},
        {"shake", "shook", "shaken"},
        {"shine", "shone", "shone"},
        {"shoot", "shot", "shot"},
        {"show", "showed", "shown"},
        {"shut", "shut", "shut"},
        {"sing", "sang", "sung"},
        {"sit", "sat", "sat"},
        {"sleep", "slept", "slept"},
        {"speak", "spoke", "spoken"},
        {"spend", "spent", "spent"},
        {"stand", "stood", "stood"},
        {"steal", "stole", "stolen"},
        {"swim", "swam", "swum"},
        {"take", "took", "taken"},
        {"teach", "taught", "taught"},
        {"tear", "tore", "torn"},
        {"tell", "told", "told"},
        {"think", "thought", "thought"},
        {"throw", "threw", "thrown"},
        {"understand", "understood", "understood"},
        {"wake", "woke", "woken"},
        {"wear", "wore", "worn"},
        {"win", "won", "won"},
        {"write", "wrote", "written"},
        {"lie", "lay", "lain"},
        {"feed", "fed", "fed"},
        {"light", "lit", "lit"},
        {"dig", "dug", "dug"},
        {"forgive", "forgave", "forgiven"},
        {"bite", "bit", "bitten"},
        {"blow", "blew", "blown"},
    }};
    return list;
}

// A linear scan over the table; nullptr means the verb is treated as regular and the caller falls
// back to the suffix rules.
const Irregular *irregularOf(std::string_view base) {
    for (const auto &v : irregulars())
        if (v.base == base) return &v;
    return nullptr;
}

// Verbs that double their last consonant before -ed and -ing: stop → stopped, jog → jogging.
bool doubles(std::string_view v) {
    // A fixed list rather than a stress rule, so an unlisted verb is never doubled: "stop" →
    // "stopped" but "visit" → "visited". "travel" is listed but caught earlier in regularEnding.
    static const Set set{"stop",   "plan",   "shop",  "jog",   "chat",  "swim", "run",    "get",
                         "sit",    "put",    "cut",   "begin", "win",   "drop", "prefer", "travel",
                         "regret", "admit",  "hit",   "set",   "skip",  "rob",  "hug",    "beg",
                         "nod",    "forget", "occur", "refer", "permit"};
    return in(set, v);
}

// Applies the -ed or -ing suffix by testing its cases in turn; only "ed" and "ing" are passed in
// this file.
std::string regularEnding(std::string_view base, std::string_view ending) {
    std::string s(base);
    // These two checks must run before doubles, which lists "travel" and would otherwise give
    // "travelled".
    if (base == "travel" && ending == "ed") return "traveled"; // the spelling of the dictionary
    if (base == "travel" && ending == "ing") return "traveling";
    // The last letter is repeated before the ending: "jog" → "jogging", "plan" → "planned".
    if (doubles(base)) return s + s.back() + std::string(ending);
    if (ending == "ing") {
        // "lie" → "lying". After that, a final e is dropped ("write" → "writing") unless the word
        // ends in ee, ye or oe ("see" → "seeing"), or has only two letters, which keeps "be" →
        // "being".
        if (endsWith(s, "ie")) return s.substr(0, s.size() - 2) + "ying";
        if (endsWith(s, "e") && !endsWith(s, "ee") && !endsWith(s, "ye") && !endsWith(s, "oe") &&
            s.size() > 2)
            return s.substr(0, s.size() - 1) + "ing";
        return s + "ing";
    }
    // For -ed, a final e takes only d ("live" → "lived", "die" → "died"), consonant plus y becomes
    // -ied ("study" → "studied"), and the rest take -ed ("visit" → "visited").
    if (endsWith(s, "e")) return s + "d";
    if (s.size() > 1 && s.back() == 'y' && !isVowel(s[s.size() - 2]))
        return s.substr(0, s.size() - 1) + "ied";
    return s + "ed";
}

} // namespace

// Returns the first verb whose past or participle is the word, skipping entries where that form
// equals the base. So "come" and "cut" give empty rather than themselves, while "went" and "gone"
// give "go". The table's past of "be" is "was", so "were" is checked after the scan.
std::string irregularBase(std::string_view w) {
    for (const auto &v : irregulars())
        if ((v.past == w || v.participle == w) && v.base != w) return std::string(v.base);
    if (w == "were") return "be";
    return {};
}

// Tries the irregular table first, then the regular rule: "go" → "went", "stop" → "stopped",
// "study" → "studied". "be" gives only "was".
std::string past(std::string_view base) {
    if (const Irregular *v = irregularOf(base)) return std::string(v->past);
    return regularEnding(base, "ed");
}

// Regular participles equal regular pasts, so the same "ed" ending serves both: "visit" →
// "visited", while "go" → "gone".
std::string participle(std::string_view base) {
    if (const Irregular *v = irregularOf(base)) return std::string(v->participle);
    return regularEnding(base, "ed");
}

// The table has no -ing forms, so every verb, irregular ones included, goes through the suffix
// rules: "run" → "running", "lie" → "lying".
std::string ingForm(std::string_view base) {
    return regularEnding(base, "ing");
}

// The superlatives are stored whole, so doubling ("big" → "biggest") and e-dropping ("nice" →
// "nicest") come from the table, not from rules. An empty result means the adjective is not
// listed, as with "beautiful".
std::string shortSuperlative(std::string_view a) {
    static const std::unordered_map<std::string_view, std::string_view> list{
        {"old", "oldest"},     {"tall", "tallest"},     {"cheap", "cheapest"}, {"big", "biggest"},
        {"small", "smallest"}, {"young", "youngest"},   {"fast", "fastest"},   {"long", "longest"},
        {"short", "shortest"}, {"high", "highest"},     {"low", "lowest"},     {"hot", "hottest"},
        {"cold", "coldest"},   {"new", "newest"},       {"nice", "nicest"},    {"rich", "richest"},
        {"poor", "poorest"},   {"large", "largest"},    {"great", "greatest"}, {"kind", "kindest"},
        {"safe", "safest"},    {"strong", "strongest"}, {"smart", "smartest"}, {"clean", "cleanest"},
        {"hard", "hardest"},   {"late", "latest"},      {"near", "nearest"},   {"warm", "warmest"},
        {"wide", "widest"},    {"deep", "deepest"},     {"fat", "fattest"},    {"thin", "thinnest"}};
    if (auto it = list.find(a); it != list.end()) return std::string(it->second);
    return {};
}

} // namespace orvi::devserver::words
