#include "app.h"
#include "classes.h"
#include "text_fold.h"

#include <cstdio>

namespace orvi::devserver {

namespace {

constexpr const char *kDemoEmail = "demo@orvi.test";
constexpr const char *kDemo2faEmail = "demo2fa@orvi.test";
constexpr const char *kDemoPassword = "orvi-demo";

// Words a learner preparing for an exam would plausibly have met, with where they met some.
struct DemoWord {
    const char *term;
    const char *sentence;
};
constexpr DemoWord kWords[] = {
    {"achieve", "She worked hard to achieve her goals."},
    {"benefit", nullptr},
    {"challenge", "Learning a new language is a challenge."},
    {"decide", nullptr},
    {"environment", "We must protect the environment."},
    {"experience", nullptr},
    {"improve", "Reading every day will improve your vocabulary."},
    {"knowledge", nullptr},
    {"opportunity", "This job is a great opportunity."},
    {"prepare", nullptr},
    {"require", nullptr},
    {"schedule", "The train schedule changed last week."},
    {"suggest", nullptr},
    {"describe", nullptr},
    {"compare", "Compare the two pictures."},
    {"explain", nullptr},
    {"increase", nullptr},
    {"reduce", nullptr},
    {"solution", nullptr},
    {"advantage", nullptr},
    {"community", nullptr},
    {"education", nullptr},
    {"healthy", nullptr},
    {"holiday", nullptr},
    {"journey", "The journey took three hours."},
    {"neighbour", nullptr},
    {"pollution", nullptr},
    {"recommend", nullptr},
    {"successful", nullptr},
    {"traffic", "The traffic was terrible this morning."},
    {"volunteer", nullptr},
    {"weather", nullptr},
    {"book", nullptr},
    {"run", nullptr},
    {"light", nullptr},
    {"look up", nullptr},
};

// Stems of the made-up words that fill a large wordbook: "meadow 1213".
constexpr const char *kStems[] = {"apple",  "bridge", "cloud",    "dawn",   "ember",  "forest",
                                  "garden", "harbor", "island",   "jungle", "kettle", "lantern",
                                  "meadow", "needle", "orbit",    "pepper", "quarry", "river",
                                  "saddle", "timber", "umbrella", "valley", "willow", "yonder"};

} // namespace

void App::fillDemoWords(Connection &c, std::int64_t user, int words) {
    auto counted = c.prepare("SELECT COUNT(*), MIN(created_at) FROM vocab WHERE user_id = ?");
    counted.bind(1, user);
    counted.step();
    const std::int64_t have = counted.int64(0);
    if (have >= words) return;
    const std::int64_t oldest = counted.isNull(1) ? m_cfg.clock.now() : counted.int64(1);
    const std::int64_t add = words - have;
    // One transaction: thousands of single inserts would each wait for the disk.
    Transaction tx(c);
    // Word 1 comes just before the learner's own words, each next one a minute older: the oldest
    // of all has the highest number, found by searching for it.
    for (std::int64_t i = 1; i <= add; ++i) {
        const std::string stem = kStems[(i - 1) % std::int64_t(std::size(kStems))];
        const std::string term = stem + " " + std::to_string(i);
        const std::int64_t at = oldest - 60 * i;
        c.prepare("INSERT INTO vocab(user_id, term, term_key, meaning_vi, ipa, source_type, created_at) "
                  "VALUES (?, ?, ?, ?, ?, 'manual', ?) ON CONFLICT(user_id, term_key) DO NOTHING")
            .bind(1, user)
            .bind(2, term)
            .bind(3, termKey(term))
            .bind(4, m_glossary.meaning(glossaryKey(Glossary::normalize(stem))))
            .bind(5, ipaFor(stem))
            .bind(6, at)
            .run();
        if (c.changes() == 0) continue;
        // Learnt long ago and due weeks from now: the review keeps the demo's own cards.
        c.prepare(
             "INSERT INTO cards(vocab_id, user_id, state, stability, difficulty, due, last_review, reps) "
             "VALUES (?, ?, 2, 30.0, 5.0, ?, ?, 3)")
            .bind(1, c.lastInsertId())
            .bind(2, user)
            .bind(3, m_cfg.clock.now() + 86400 * 30 + 60 * i)
            .bind(4, at)
            .run();
    }
    tx.commit();
}

void App::seedDemo(int words) {
    auto lease = m_db.acquire();
    Connection &c = *lease;
    const std::int64_t now = m_cfg.clock.now();
    const std::int64_t today = localDay(now);

    for (const char *email : {kDemoEmail, kDemo2faEmail}) {
        // A second --demo start finds the accounts and leaves them as they are.
        if (userByEmail(c, email)) continue;
        const std::int64_t user = createUser(c, email, kDemoPassword);
        if (email == std::string_view(kDemo2faEmail)) setTotpSecret(c, user, randomBytes(20));

        int index = 0;
        for (const auto &w : kWords) {
            const std::string term = w.term;
            const std::string meaning = m_glossary.meaning(glossaryKey(Glossary::normalize(term)));
            const auto saved =
                saveWord(c, user, term, meaning, ipaFor(term), "manual",
                         w.sentence ? std::optional<std::string>(w.sentence) : std::nullopt, std::nullopt);
            // Spread the deck: the first dozen stay new (due now), the next ten are reviews
            // due today, the rest are scheduled over the coming weeks.
            ++index;
            if (index <= 12) continue;
            const bool dueToday = index <= 22;
            const std::int64_t last = now - 86400 * (dueToday ? 3 : 1);
            const std::int64_t due = dueToday ? now - 3600 : now + 86400 * (index - 20);
            c.prepare(
                 "UPDATE cards SET state = 2, stability = ?, difficulty = 5.0, due = ?, last_review = ?, "
                 "reps = 2 WHERE vocab_id = ?")
                .bind(1, 3.0 + index % 7)
                .bind(2, due)
                .bind(3, last)
                .bind(4, saved.id)
                .run();
        }
        // Three days of past reviews give the streak ring something to show.
        for (int d = 1; d <= 3; ++d)
            c.prepare("INSERT INTO reviews(user_id, card_id, grade, reviewed_at, local_day) VALUES (?, 0, 3, "
                      "?, ?)")
                .bind(1, user)
                .bind(2, now - 86400 * d)
                .bind(3, today - d)
                .run();
    }
    std::fprintf(stderr,
                 "orvi-devserver: demo learners %s and %s (second factor), password \"%s\"; "
                 "codes: orvi-devserver totp %s --data %s\n",
                 kDemoEmail, kDemo2faEmail, kDemoPassword, kDemo2faEmail, m_cfg.dataDir.c_str());
    if (words > 0)
        if (const auto user = userByEmail(c, kDemoEmail)) fillDemoWords(c, *user, words);
    ClassBook(*this).seedDemo();
}

} // namespace orvi::devserver
