// Precision and recall of the grammar checker over a file of learner sentences with their
// known mistakes. A measurement for the README, not a test:
//   orvi-grammar-eval [devserver/data/grammar_eval.tsv] [--misses]
//   orvi-grammar-eval --learner [--misses]   the set written apart, before the parser's tuning
#include "glossary.h"
#include "grammar.h"
#include "wordnet.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace orvi::devserver;

// Runs the grammar checker over a tab-separated file of learner sentences and scores its findings
// against the known mistakes. Each line holds a sentence, then after a tab the expected mistakes
// as "wrong=>right" items separated by " | "; empty lines and lines starting with '#' are skipped.
// A finding counts as right when its wrong and right strings form an expected pair. Precision is
// taken over all findings and recall over all expected mistakes, with the count of mistake-free
// sentences that got flagged and the mean time of a check. With --misses each unmatched finding
// and each expected mistake not found is printed.
int main(int argc, char **argv) {
    // The default path comes from a build-time macro; any argument that is not an option replaces
    // it, so the last one wins.
    std::string path = ORVI_GRAMMAR_EVAL;
    bool misses = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--misses") misses = true;
#ifdef ORVI_GRAMMAR_LEARNER
        else if (a == "--learner")
            path = ORVI_GRAMMAR_LEARNER;
#endif
        else
            path = a;
    }
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    const auto wordnet = WordNet::open("/usr/share/wordnet");
    const std::string base = GrammarChecker::defaultDictionary().string();
    // The Hunspell base name gets .aff and .dic appended; without those files only the rules run,
    // so spelling mistakes in the set would count as missed.
    const GrammarChecker checker(base + ".aff", base + ".dic", &Glossary::embedded(), wordnet.get());

    int sentences = 0, expectedCount = 0, foundCount = 0, matched = 0, cleanSentences = 0, cleanFlagged = 0;
    double totalMs = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // A line without a tab is all sentence and expects no mistakes, so it counts as a
        // mistake-free sentence.
        const size_t tab = line.find('\t');
        const std::string text = line.substr(0, tab);
        std::set<std::pair<std::string, std::string>> expected;
        if (tab != std::string::npos) {
            std::string rest = line.substr(tab + 1);
            size_t from = 0;
            while (from < rest.size()) {
                // Items split on " | " and the step of 3 skips that separator; "go=>goes | a
                // apple=>an apple" gives the pairs {go, goes} and {a apple, an apple}, and spaces
                // kept around "=>" would become part of the strings.
                size_t bar = rest.find(" | ", from);
                if (bar == std::string::npos) bar = rest.size();
                const std::string item = rest.substr(from, bar - from);
                const size_t arrow = item.find("=>");
                if (arrow != std::string::npos)
                    expected.insert({item.substr(0, arrow), item.substr(arrow + 2)});
                from = bar + 3;
            }
        }
        const auto start = std::chrono::steady_clock::now();
        // Only this one call to the single-argument check is timed.
        const auto issues = checker.check(text);
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++sentences;
        expectedCount += int(expected.size());
        foundCount += int(issues.size());
        if (expected.empty()) {
            ++cleanSentences;
            if (!issues.empty()) ++cleanFlagged;
        }
        std::set<std::pair<std::string, std::string>> found;
        for (const auto &i : issues) {
            // Matching compares only the wrong and right strings, not positions or type, and every
            // finding with an expected pair counts, so two findings with the same pair both add to
            // matched.
            const std::pair<std::string, std::string> key{i.wrong, i.right};
            found.insert(key);
            if (expected.count(key)) {
                ++matched;
            } else if (misses) {
                std::printf("extra   %s  [%s => %s]\n", text.c_str(), i.wrong.c_str(), i.right.c_str());
            }
        }
        if (misses)
            for (const auto &e : expected)
                if (!found.count(e))
                    std::printf("missed  %s  [%s => %s]\n", text.c_str(), e.first.c_str(), e.second.c_str());
    }
    // Zero findings or zero expected mistakes give 0 instead of a division by zero; 8 matched of
    // 10 found gives 80.0 %.
    const double precision = foundCount ? 100.0 * matched / foundCount : 0;
    const double recall = expectedCount ? 100.0 * matched / expectedCount : 0;
    std::printf("sentences %d (%d without mistakes), mistakes %d, issues found %d, right %d\n", sentences,
                cleanSentences, expectedCount, foundCount, matched);
    std::printf("precision %.1f %%, recall %.1f %%, correct sentences flagged %d of %d, %.2f ms a sentence\n",
                precision, recall, cleanFlagged, cleanSentences, totalMs / sentences);
    return 0;
}
