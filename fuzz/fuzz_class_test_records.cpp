// A class test's time fields: the deadline read from the test record, and the seconds left to it
// on the device's clock. Input: one JSON value, read as the test answer; its `now` (when it is a
// number) is one more clock reading beside the epoch and today's.
#include "fuzz_support.h"

#include "class_json.h"

#include <limits>

using namespace orvi;
using namespace orvi::classes;

namespace {

void readDeadline(const Json &value, const std::optional<qint64> &now) {
    const auto deadline = deadlineOf(value);
    if (!deadline) return;
    // The deadline lies on the same side of the epoch as the number it was read from.
    const double number = value.get<double>();
    FUZZ_CHECK(!(number >= 1 && *deadline < 0) && !(number <= -1 && *deadline > 0));
    for (const qint64 at : {qint64(0), qint64(1760000000000), now.value_or(0)}) {
        const int left = secondsLeft(*deadline, at);
        FUZZ_CHECK(left >= 0);
        // A later reading of the clock never leaves more time.
        if (at <= std::numeric_limits<qint64>::max() - 1000)
            FUZZ_CHECK(secondsLeft(*deadline, at + 1000) <= left);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto value = fuzz::parseJson(data, size);
    if (!value) return 0;
    const auto now = deadlineOf(valueAt(*value, "now"));
    readDeadline(valueAt(valueAt(*value, "test"), "deadline"), now);
    readDeadline(*value, now);
    for (const Json &test : listAt(*value, "tests"))
        readDeadline(valueAt(test, "deadline"), now);
    return 0;
}
