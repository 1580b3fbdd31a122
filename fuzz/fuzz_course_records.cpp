// The course pages' readers of catalogue, comment and certificate records. Input: one JSON value,
// read as a course, a certificate, a list of courses and a list of comments.
#include "fuzz_support.h"

#include "class_json.h"
#include "course_text.h"

using namespace orvi;
using namespace orvi::courses;

namespace {

void readCourse(const Json &course) {
    courseFacts(course);
    levelLabel(classes::textAt(course, "level"));
    kindIcon(classes::textAt(course, "type"));
    isTrue(course, "enrolled");
    isTrue(course, "locked");
    holderOf(classes::textAt(course, "studentEmail"));
    // A certificate's issue date and a chapter's opening date.
    dateAt(classes::valueAt(course, "issuedAt"));
    dateAt(classes::valueAt(course, "unlockAt"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto value = fuzz::parseJson(data, size);
    if (!value) return 0;
    readCourse(*value);
    for (const char *list : {"courses", "modules"})
        for (const Json &course : classes::listAt(*value, list))
            readCourse(course);
    for (const Json &comment : classes::listAt(*value, "comments")) {
        commentTime(classes::valueAt(comment, "createdAt"));
        classes::textAt(comment, "body");
    }
    if (value->is_array())
        for (const Json &comment : *value)
            commentTime(classes::valueAt(comment, "createdAt"));
    return 0;
}
