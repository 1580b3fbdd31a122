#include "app.h"

#include <stdexcept>

namespace orvi::devserver {

void App::installGrammar(httplib::Server &svr) {
    // A checker without its parser would pass most learners' mistakes in silence.
    if (!GrammarChecker::hasParser()) throw std::runtime_error(GrammarChecker::missingParserMessage());
    if (!m_grammar) {
        const auto base = GrammarChecker::defaultDictionary();
        m_grammar = std::make_unique<GrammarChecker>(base.string() + ".aff", base.string() + ".dic",
                                                     &m_glossary, m_wordnet.get());
        if (!m_grammar->hasSpeller())
            std::fprintf(stderr, "orvi-devserver: no Hunspell dictionary at %s; spelling is not checked\n",
                         base.c_str());
    }
    svr.Post(
        "/v1/ai/grammar", authed([this](const httplib::Request &req, httplib::Response &res, std::int64_t) {
            const Json body = parseObjectBody(req);
            // Any length the request itself may have; the checker's own limit is in characters.
            const std::string text = requireString(body, "text", 8 << 20);
            if (utf8Length(text) > GrammarChecker::kMaxChars) throw HttpError(413, "text_too_long");
            sendJson(res, 200, grammarAnswer(m_grammar->check(text, false, GrammarChecker::kParseBudget)));
        }));
}

} // namespace orvi::devserver
