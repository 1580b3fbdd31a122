#pragma once

#include "http_util.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvi::devserver {

class App;

// One entry of the conversation as the client sends it.
struct TutorEntry {
    std::string role; // "user" or "assistant"
    std::string content;
};

// The tutor's conversation engine: no language model, but a bank of replies about daily life,
// each a reaction and a follow-up question, chosen by the keywords of the learner's last
// message and the turn count. Deterministic: the same history gives the same reply.
class TutorBank {
public:
    // The bank linked into the service (data/tutor_replies.json).
    static const TutorBank &embedded();
    // {"themes": [{"name", "keywords": [...], "replies": [{"say", "more"?, "ask"}]}]}; a theme
    // named "general" answers what no keyword matches. Throws on any other shape.
    explicit TutorBank(const Json &bank);
    TutorBank(const TutorBank &) = delete;
    TutorBank &operator=(const TutorBank &) = delete;

    // Only the last kWindow entries shape the reply; every earlier reply of the conversation is
    // still never given again while the bank has one left.
    static constexpr std::size_t kWindow = 20;
    std::string reply(const std::vector<TutorEntry> &history, bool voice) const;
    std::size_t size() const { return m_replies.size(); }

private:
    struct Reply {
        std::size_t theme;
        std::string full;  // reaction, a further sentence when there is one, question
        std::string voice; // reaction and question: two short sentences to be read aloud
    };
    struct Theme {
        std::string name;
        std::vector<std::vector<std::string>> keywords; // words of each keyword; "eat*" is a prefix
        std::vector<std::size_t> replies;
    };
    int score(const Theme &theme, const std::vector<std::string> &words) const;
    // The reply of the bank that a text of the tutor was, if it was one.
    const Reply *find(std::string_view text) const;

    std::vector<Theme> m_themes;
    std::vector<Reply> m_replies;
    std::size_t m_general = 0;
    std::unordered_map<std::string_view, std::size_t> m_byText; // into m_replies' texts
};

// The words of a text, lower case: runs of ASCII letters, digits and apostrophes.
std::vector<std::string> tutorWords(std::string_view text);

// POST /ai/tutor: the reply with the writing checker's corrections of the learner's last message.
class TutorRoute {
public:
    static void install(App &app, httplib::Server &svr);
};

} // namespace orvi::devserver
