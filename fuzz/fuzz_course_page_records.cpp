// The course pages' rows: the catalogue's courses, a course page's chapters with their lessons,
// rating, progress, certificate and outcomes, and a lesson page's quizzes, comments, video and
// word count. Input: one JSON value, read as a catalogue, a course page and a lesson page.
#include "fuzz_support.h"

#include "class_json.h"
#include "course_json.h"

using namespace orvi;
using namespace orvi::courses;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto value = fuzz::parseJson(data, size);
    if (!value) return 0;
    for (const Json &record : *value)
        courseRow(record);

    const QVariantList chapters = chapterRows(*value);
    FUZZ_CHECK(chapters.size() == qsizetype(classes::listAt(*value, "modules").size()));
    ratingLine(*value);
    const double share = progressShare(*value);
    FUZZ_CHECK(share >= 0 && share <= 1);
    progressLine(*value);
    certificateLabel(*value);
    outcomeLines(classes::valueAt(*value, "course"));

    const Json lesson = classes::valueAt(*value, "lesson");
    const QString url = videoUrl(lesson);
    FUZZ_CHECK(url.isEmpty() || classes::textAt(lesson, "type") == u"video");
    wordsLine(lesson);
    for (const Json &quiz : classes::listAt(*value, "tests"))
        quizRow(quiz);
    commentRows(*value);
    commentRows(classes::listAt(*value, "comments"));
    return 0;
}
