/*
 * Builds a fixed reply bank from the embedded JSON and picks the tutor's next line from nothing
 * but the history the client sends. Each call to reply rebuilds its state. The turn count and the
 * replies already given come from the whole history, by matching assistant texts back to the bank.
 * The last user message and the last recognised theme come from the final kWindow entries. Themes
 * are ranked by keyword hits, and replies rotate by turn until an unused one is found; the route
 * adds grammar corrections of the last user message.
 */
#include "tutor.h"

#include "app.h"
#include "grammar.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace orvi::devserver {

std::string_view embeddedTutorJson();

namespace {

bool wordMatches(const std::string &keyword, const std::string &word) {
    // A trailing star makes a prefix: "eat*" matches eat, eats and eating, but not "ea".
    if (!keyword.empty() && keyword.back() == '*')
        return word.compare(0, keyword.size() - 1, keyword, 0, keyword.size() - 1) == 0;
    return keyword == word;
}

std::string textField(const Json &object, const char *key, bool required) {
    const auto it = object.find(key);
    // A null value counts as absent; a present value of another type fails in get.
    if (it == object.end() || it->is_null()) {
        if (required) throw std::runtime_error(std::string("tutor bank: missing ") + key);
        return {};
    }
    return it->get<std::string>();
}

} // namespace

std::vector<std::string> tutorWords(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '\'';
        if (c >= 'A' && c <= 'Z')
            word += char(c - 'A' + 'a');
        else if (letter)
            word += c;
        else if (!word.empty())
            out.push_back(std::move(word)), word.clear();
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

const TutorBank &TutorBank::embedded() {
    // Parsed on the first call; a malformed bank throws from that call.
    static const TutorBank bank(Json::parse(embeddedTutorJson()));
    return bank;
}

TutorBank::TutorBank(const Json &bank) {
    bool haveGeneral = false;
    for (const Json &t : bank.at("themes")) {
        Theme theme;
        theme.name = textField(t, "name", true);
        for (const Json &k : t.at("keywords")) {
            std::vector<std::string> words;
            std::string phrase = k.get<std::string>();
            // Underscores stand for spaces: "ice_cream" becomes the two-word keyword ice, cream.
            std::replace(phrase.begin(), phrase.end(), '_', ' ');
            std::size_t from = 0;
            while (from < phrase.size()) {
                const std::size_t cut = std::min(phrase.find(' ', from), phrase.size());
                if (cut > from) words.push_back(phrase.substr(from, cut - from));
                from = cut + 1;
            }
            if (!words.empty()) theme.keywords.push_back(std::move(words));
        }
        for (const Json &r : t.at("replies")) {
            const std::string say = textField(r, "say", true);
            const std::string more = textField(r, "more", false);
            const std::string ask = textField(r, "ask", true);
            // The theme holds indices into the flat m_replies, and each reply holds the index its
            // theme is about to get in m_themes.
            theme.replies.push_back(m_replies.size());
            // full joins say, the optional more and ask with single spaces; voice leaves out more,
            // so the two are equal when more is empty.
            m_replies.push_back(
                {m_themes.size(), say + (more.empty() ? "" : " " + more) + " " + ask, say + " " + ask});
        }
        if (theme.replies.empty()) throw std::runtime_error("tutor bank: a theme without replies");
        if (theme.name == "general") {
            m_general = m_themes.size();
            haveGeneral = true;
        }
        m_themes.push_back(std::move(theme));
    }
    if (!haveGeneral) throw std::runtime_error("tutor bank: no general theme");
    // The views point into m_replies' strings, so the map is filled only once the vector is
    // complete. emplace keeps the first entry, so a shared text maps to the earlier reply.
    for (std::size_t i = 0; i < m_replies.size(); ++i) {
        m_byText.emplace(m_replies[i].full, i);
        m_byText.emplace(m_replies[i].voice, i);
    }
}

int TutorBank::score(const Theme &theme, const std::vector<std::string> &words) const {
    int hits = 0;
    for (const auto &keyword : theme.keywords)
        for (std::size_t i = 0; i + keyword.size() <= words.size(); ++i) {
            bool all = true;
            for (std::size_t j = 0; all && j < keyword.size(); ++j)
                all = wordMatches(keyword[j], words[i + j]);
            if (all) ++hits;
        }
    return hits;
}

const TutorBank::Reply *TutorBank::find(std::string_view text) const {
    // Only an exact copy of a bank text is found; an edited reply counts as none.
    const auto it = m_byText.find(text);
    return it == m_byText.end() ? nullptr : &m_replies[it->second];
}

std::string TutorBank::reply(const std::vector<TutorEntry> &history, bool voice) const {
    // The whole conversation counts for what was said already and for the turn number.
    std::unordered_set<const Reply *> used;
    std::size_t turn = 0;
    for (const TutorEntry &e : history) {
        if (e.role == "user")
            ++turn;
        else if (const Reply *r = find(e.content))
            used.insert(r);
    }

    const std::size_t first = history.size() > kWindow ? history.size() - kWindow : 0;
    const TutorEntry *lastUser = nullptr;
    std::optional<std::size_t> previousTheme;
    // Walking back from the newest entry, lastUser becomes the latest user message and
    // previousTheme the theme of the latest recognised reply.
    for (std::size_t i = history.size(); i > first; --i) {
        const TutorEntry &e = history[i - 1];
        if (e.role == "user") {
            if (!lastUser) lastUser = &e;
        } else if (!previousTheme) {
            if (const Reply *r = find(e.content)) previousTheme = r->theme;
        }
    }

    // The themes to try, best first: those the learner's words name, by their number of hits
    // (the theme of the talk so far first among equals); without any, the theme of the talk
    // goes on, then the general questions about daily life; every other theme last, so that
    // a long talk still never repeats itself.
    std::vector<std::size_t> order;
    std::vector<int> hits(m_themes.size(), 0);
    // The general theme never scores. A window without any user message counts the greeting theme
    // as matched once.
    if (lastUser) {
        const auto words = tutorWords(lastUser->content);
        for (std::size_t t = 0; t < m_themes.size(); ++t)
            hits[t] = t == m_general ? 0 : score(m_themes[t], words);
    } else {
        for (std::size_t t = 0; t < m_themes.size(); ++t)
            if (m_themes[t].name == "greeting") hits[t] = 1;
    }
    for (std::size_t t = 0; t < m_themes.size(); ++t)
        if (hits[t] > 0) order.push_back(t);
    // Stable, so equal hits keep bank order, except that the previous theme moves ahead of its
    // equals.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (hits[a] != hits[b]) return hits[a] > hits[b];
        return previousTheme && a == *previousTheme && b != *previousTheme;
    });
    const auto add = [&](std::size_t t) {
        if (std::find(order.begin(), order.end(), t) == order.end()) order.push_back(t);
    };
    // The previous theme is carried on only when nothing matched, and never for greeting or about.
    if (order.empty() && previousTheme && m_themes[*previousTheme].name != "greeting" &&
        m_themes[*previousTheme].name != "about")
        add(*previousTheme);
    add(m_general);
    for (std::size_t t = 0; t < m_themes.size(); ++t)
        add(t);

    for (std::size_t t : order) {
        const auto &replies = m_themes[t].replies;
        for (std::size_t k = 0; k < replies.size(); ++k) {
            // The turn count sets where each theme's rotation starts: with three replies on turn
            // 4, the positions tried are 1, 2, 0.
            const Reply &r = m_replies[replies[(turn + k) % replies.size()]];
            if (!used.count(&r)) return voice ? r.voice : r.full;
        }
    }
    // Only a talk longer than the bank gets here.
    const Reply &r = m_replies[turn % m_replies.size()];
    return voice ? r.voice : r.full;
}

void TutorRoute::install(App &app, httplib::Server &svr) {
    // With no checker, corrections stay empty.
    const GrammarChecker *checker = app.m_grammar.get();
    const TutorBank &bank = TutorBank::embedded();
    svr.Post("/v1/ai/tutor", app.authed([checker, &bank](const httplib::Request &req, httplib::Response &res,
                                                         std::int64_t) {
        const Json body = parseObjectBody(req);
        const auto list = body.find("history");
        if (list == body.end() || !list->is_array()) throw HttpError(400, "bad_request");
        std::vector<TutorEntry> history;
        history.reserve(list->size());
        for (const Json &entry : *list) {
            if (!entry.is_object()) throw HttpError(400, "bad_request");
            const auto role = entry.find("role");
            const auto content = entry.find("content");
            // Any entry that is not an object with a string role of user or assistant and string
            // content fails the whole request.
            if (role == entry.end() || !role->is_string() || content == entry.end() || !content->is_string())
                throw HttpError(400, "bad_request");
            std::string r = role->get<std::string>();
            if (r != "user" && r != "assistant") throw HttpError(400, "bad_request");
            history.push_back({std::move(r), content->get<std::string>()});
        }
        // The topic is always daily life; a topic of another type is still a malformed request.
        const auto topic = body.find("topic");
        if (topic != body.end() && !topic->is_null() && !topic->is_string())
            throw HttpError(400, "bad_request");
        bool voice = false;
        if (const auto v = body.find("voice"); v != body.end() && !v->is_null()) {
            if (!v->is_boolean()) throw HttpError(400, "bad_request");
            voice = v->get<bool>();
        }

        Json corrections = Json::array();
        const auto last = std::find_if(history.rbegin(), history.rend(),
                                       [](const TutorEntry &e) { return e.role == "user"; });
        // Only the last user message is checked, and only when its UTF-8 length is within the
        // checker's limit; a longer one just gets no corrections.
        if (checker && last != history.rend() && utf8Length(last->content) <= GrammarChecker::kMaxChars)
            // A turn heard through the microphone has no capitals or punctuation of its own.
            for (const GrammarIssue &issue :
                 checker->check(last->content, voice, GrammarChecker::kParseBudget))
                corrections.push_back({{"wrong", issue.wrong}, {"right", issue.right}, {"why", issue.why}});
        sendJson(res, 200, {{"reply", bank.reply(history, voice)}, {"corrections", std::move(corrections)}});
    }));
}

} // namespace orvi::devserver
