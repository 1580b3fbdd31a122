// The rubric for typed written and spoken answers: four criteria a teacher marks by, each from
// plain counts so that the same answer always gets the same mark.
#include "rubric.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

namespace orvi::devserver {

namespace {

// Linking words and phrases, as lower-case word sequences.
const std::vector<std::string> kLinking{"first",
                                        "firstly",
                                        "second",
                                        "secondly",
                                        "third",
                                        "finally",
                                        "however",
                                        "moreover",
                                        "furthermore",
                                        "in addition",
                                        "also",
                                        "because",
                                        "because of",
                                        "so",
                                        "therefore",
                                        "as a result",
                                        "although",
                                        "though",
                                        "even though",
                                        "but",
                                        "while",
                                        "whereas",
                                        "for example",
                                        "for instance",
                                        "such as",
                                        "on the other hand",
                                        "in conclusion",
                                        "to sum up",
                                        "overall",
                                        "besides",
                                        "since",
                                        "consequently",
                                        "instead",
                                        "then",
                                        "after that",
                                        "in my opinion",
                                        "i believe",
                                        "as well as",
                                        "not only",
                                        "unless",
                                        "if",
                                        "when",
                                        "which",
                                        "that is why",
                                        "in short",
                                        "lastly",
                                        "meanwhile",
                                        "otherwise"};

// Clamps to 0–5 and rounds to the nearest half, halves going up. 3.74 gives floor(7.98) / 2 = 3.5,
// and 3.75 gives 8 / 2 = 4.0.
double half(double x) {
    return std::floor(std::clamp(x, 0.0, 5.0) * 2 + 0.5) / 2;
}

// One decimal place, as used for the rate of errors per 100 words.
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Pieces of `text` cut at any of `cuts`, each with at least one word.
std::vector<std::vector<std::string>> pieces(std::string_view text, std::string_view cuts) {
    // The loop runs to from == size, so the text after the last cut forms a piece too. Pieces
    // without words are dropped. "Hi. . Bye!" gives [["hi"], ["bye"]].
    std::vector<std::vector<std::string>> out;
    size_t from = 0;
    while (from <= text.size()) {
        // find_first_of returns npos when no cut remains, and the min turns that into the end of
        // the text.
        const size_t at = std::min(text.find_first_of(cuts, from), text.size());
        auto words = rubricWords(text.substr(from, at - from));
        if (!words.empty()) out.push_back(std::move(words));
        from = at + 1;
    }
    return out;
}

// An entry lists alternatives separated by '|', and any one of them is enough. A single-word stem
// matches as the prefix of any word, so "pollut" matches "pollution". Empty alternatives, as from
// "a||b", are skipped.
bool hasKeyword(const std::vector<std::string> &words, const std::string &entry) {
    size_t from = 0;
    while (from <= entry.size()) {
        const size_t bar = std::min(entry.find('|', from), entry.size());
        const std::string stem = entry.substr(from, bar - from);
        from = bar + 1;
        if (stem.empty()) continue;
        // A phrase of several words is looked for as it stands.
        if (stem.find(' ') != std::string::npos) {
            std::string joined = " ";
            for (const std::string &w : words)
                joined += w + " ";
            // A phrase is matched after a space, so it must start at a word boundary, but it may
            // end mid-word.
            if (joined.find(" " + stem) != std::string::npos) return true;
            continue;
        }
        for (const std::string &w : words)
            if (w.compare(0, stem.size(), stem) == 0) return true;
    }
    return false;
}

std::string joinedList(const std::vector<std::string> &items) {
    std::string out;
    for (const std::string &item : items) {
        if (!out.empty()) out += ", ";
        // Only the first alternative of each entry is shown to the learner.
        out += "“" + item.substr(0, item.find('|')) + "”";
    }
    return out;
}

} // namespace

// Works on bytes. ASCII letters and digits and every byte from 0x80 up are word characters, so
// Vietnamese letters stay whole. ASCII capitals are lowered by arithmetic, independent of the
// locale.
std::vector<std::string> rubricWords(std::string_view text) {
    std::vector<std::string> words;
    std::string current;
    const auto flush = [&] {
        while (!current.empty() && (current.back() == '\'' || current.back() == '-'))
            current.pop_back();
        if (!current.empty()) words.push_back(current);
        current.clear();
    };
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // An apostrophe or hyphen only joins a word that has begun, so a leading one separates.
        // flush trims trailing ones: "Don't-" gives "don't".
        if (std::isalnum(c) || c >= 0x80)
            current.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
        else if ((c == '\'' || c == '-') && !current.empty())
            current.push_back(static_cast<char>(c));
        else
            flush();
    }
    flush();
    return words;
}

RubricResult rubricMark(std::string_view text, const TaskBrief &brief, int issues) {
    RubricResult r;
    const auto words = rubricWords(text);
    const int n = static_cast<int>(words.size());
    // A minimum of at least 1 keeps the divisions by minWords below finite.
    const int minWords = std::max(1, brief.minWords);
    r.words = n;
    r.distinct = static_cast<int>(std::set<std::string>(words.begin(), words.end()).size());
    const auto sentences = pieces(text, ".!?");
    r.sentences = static_cast<int>(sentences.size());
    // Newlines cut paragraphs, and a blank line between them is a piece without words, so it adds
    // nothing.
    r.paragraphs = static_cast<int>(pieces(text, "\n").size());
    for (const std::string &k : brief.keywords)
        if (!hasKeyword(words, k)) r.missing.push_back(k);
    {
        // Spaces around every word let entries match only at whole-word boundaries.
        std::string joined = " ";
        for (const std::string &w : words)
            joined += w + " ";
        for (const std::string &l : kLinking)
            if (joined.find(" " + l + " ") != std::string::npos) ++r.linking;
    }

    // A short answer shows too little of the other three to earn their top bands.
    const double evidence = std::min(1.0, double(n) / minWords);

    // Task: length within the range, and the task's key words.
    double lengthFit = evidence;
    // Past the maximum the fit falls with the excess but never below 0.6. With maxWords 200 and
    // 250 words it is 1 − 50/200 = 0.75. Under the minimum, lengthFit is evidence, n / minWords.
    if (brief.maxWords > 0 && n > brief.maxWords)
        lengthFit = std::max(0.6, 1.0 - double(n - brief.maxWords) / brief.maxWords);
    const double keyShare =
        brief.keywords.empty() ? 1.0 : 1.0 - double(r.missing.size()) / double(brief.keywords.size());
    // Covering three quarters of the keywords already gives full marks: with 4 keywords and 1
    // missing, 0.75 / 0.75 = 1.
    const double keyFit = std::min(1.0, keyShare / 0.75);
    Criterion task{"task", "Hoàn thành yêu cầu", half(5 * lengthFit * keyFit), {}};
    // Rounding never lifts an answer under the length to the top band.
    if (n < minWords) task.band = std::min(task.band, 4.5);
    // Only the first matching message is given, so shortness is reported before missing keywords,
    // and those before excess length.
    if (n == 0)
        task.feedbackVi = "Chưa có bài làm.";
    else if (n < minWords)
        task.feedbackVi = "Bài mới có " + std::to_string(n) + " từ, cần ít nhất " + std::to_string(minWords) +
                          " từ" + (r.missing.empty() ? "." : "; chưa nói tới " + joinedList(r.missing) + ".");
    else if (keyFit < 1)
        task.feedbackVi = "Bài chưa trả lời đúng đề: chưa nói tới " + joinedList(r.missing) + ".";
    else if (brief.maxWords > 0 && n > brief.maxWords)
        task.feedbackVi = "Bài dài " + std::to_string(n) + " từ, quá " + std::to_string(brief.maxWords) +
                          " từ của đề; viết gọn lại.";
    else if (!r.missing.empty())
        task.feedbackVi = "Đủ ý chính; có thể nói thêm về " + joinedList(r.missing) + ".";
    else
        task.feedbackVi = "Đủ độ dài (" + std::to_string(n) + " từ) và trả lời đủ các ý của đề.";

    // Accuracy: the checker's findings per 100 words, none at 5, ten or more at 0.
    const double per100 = n ? 100.0 * issues / n : 0;
    // For example, 3 issues in 150 words are 2 per 100, giving 5 × (1 − 0.2) = 4.0. Ten or more
    // per 100 give 0.
    Criterion accuracy{
        "accuracy", "Độ chính xác", half(5 * evidence * std::max(0.0, 1.0 - per100 / 10.0)), {}};
    if (n == 0)
        accuracy.feedbackVi = "Chưa có gì để chấm lỗi.";
    else if (issues == 0)
        accuracy.feedbackVi = evidence < 1 ? "Không thấy lỗi, nhưng bài quá ngắn để đánh giá đầy đủ."
                                           : "Không thấy lỗi chính tả hay ngữ pháp. Rất tốt!";
    else
        accuracy.feedbackVi = "Có " + std::to_string(issues) + " lỗi (" + number(per100) +
                              " lỗi/100 từ); mở Trợ lý viết để xem và sửa từng lỗi.";

    // Range: different words against the length (types over the root of twice the tokens,
    // which does not fall as an answer grows), and sentences of different lengths.
    const double lexical = n ? std::min(1.0, (r.distinct / std::sqrt(2.0 * n)) / 4.5) : 0;
    double meanLength = 0, spread = 0;
    if (!sentences.empty()) {
        for (const auto &s : sentences)
            meanLength += double(s.size());
        meanLength /= double(sentences.size());
        for (const auto &s : sentences)
            spread += (double(s.size()) - meanLength) * (double(s.size()) - meanLength);
        // Population standard deviation of sentence lengths over their mean, the mean taken as at
        // least 1, so it measures spread independent of length.
        spread = std::sqrt(spread / double(sentences.size())) / std::max(1.0, meanLength);
    }
    // A single sentence can reach at most 0.3. From two sentences up, half comes from spread (full
    // at 0.3) and half from mean length (full at 12 words).
    const double sentenceFit = sentences.size() < 2
                                   ? 0.3 * std::min(1.0, meanLength / 12)
                                   : 0.5 * std::min(1.0, spread / 0.3) + 0.5 * std::min(1.0, meanLength / 12);
    Criterion range{"range", "Vốn từ và câu", half(5 * evidence * (0.6 * lexical + 0.4 * sentenceFit)), {}};
    if (n == 0)
        range.feedbackVi = "Chưa có gì để chấm vốn từ.";
    else if (evidence < 0.5)
        range.feedbackVi = "Bài quá ngắn để thấy vốn từ; viết thêm vài câu với những từ khác nhau.";
    else if (lexical < 0.75)
        range.feedbackVi = "Lặp lại nhiều từ (" + std::to_string(r.distinct) + " từ khác nhau trên " +
                           std::to_string(n) + " từ); thử dùng từ đồng nghĩa.";
    else if (sentenceFit < 0.75)
        range.feedbackVi = "Câu dài ngắn giống nhau; kết hợp câu ngắn với câu ghép, câu phức.";
    else
        range.feedbackVi = "Vốn từ phong phú, câu dài ngắn đa dạng.";

    // Organisation: paragraphs where the task wants them, and linking words for the flow.
    const double linksWanted = std::max(2.0, n / 30.0);
    // At least 2 links are wanted, and one per 30 words beyond that: 150 words want 5.
    const double linkFit = std::min(1.0, r.linking / linksWanted);
    const double paragraphFit =
        brief.paragraphs > 0 ? std::min(1.0, double(r.paragraphs) / brief.paragraphs) : 1.0;
    // Paragraphs count only when the brief asks for more than one. Otherwise linking alone
    // decides.
    const double organised = brief.paragraphs > 1 ? 0.5 * paragraphFit + 0.5 * linkFit : linkFit;
    Criterion organisation{"organisation", "Bố cục và liên kết", half(5 * evidence * organised), {}};
    if (n == 0)
        organisation.feedbackVi = "Chưa có gì để chấm bố cục.";
    else if (brief.paragraphs > 1 && paragraphFit < 1)
        organisation.feedbackVi = "Chia bài thành " + std::to_string(brief.paragraphs) +
                                  " đoạn (mở bài, thân bài, kết bài), mỗi đoạn xuống dòng.";
    else if (linkFit < 1)
        organisation.feedbackVi =
            "Thêm từ nối như however, because, for example, in addition để ý liền mạch.";
    else
        organisation.feedbackVi = "Bố cục rõ ràng, các ý nối với nhau mạch lạc.";

    r.criteria = {task, accuracy, range, organisation};
    double sum = 0;
    for (const Criterion &c : r.criteria)
        sum += c.band;
    // The total scales with the task band, so a task band of 0 keeps only 40% of the rest. Bands
    // 4, 4, 3.5, 3 sum to 14.5: 0.725 × (0.4 + 0.48) ≈ 0.64.
    r.share = (sum / 20.0) * (0.4 + 0.6 * task.band / 5.0);
    return r;
}

} // namespace orvi::devserver
