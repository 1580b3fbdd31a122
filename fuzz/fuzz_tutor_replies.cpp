// The tutor's replies: the message and its corrections read from the service's answer, and the
// chat's bubbles made from them. Input: the answer as JSON.
#include "fuzz_support.h"

#include "api_exception.h"
#include "tutor_message_model.h"

using namespace orvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto answer = fuzz::parseJson(data, size);
    // The operation lets only objects through.
    if (!answer || !answer->is_object()) return 0;
    TutorMsg reply;
    try {
        reply = tutorReplyOf(*answer);
    } catch (const ShapeError &) {
        FUZZ_CHECK(answer->contains("reply") && !(*answer)["reply"].is_string());
        return 0;
    }
    FUZZ_CHECK(reply.role == u"assistant");
    for (const TutorCorrection &c : reply.corrections) {
        FUZZ_CHECK(!c.wrong.isEmpty() || !c.right.isEmpty());
        c.label();
    }
    TutorMessageModel model;
    model.append({QStringLiteral("user"), QStringLiteral("Hi"), {}});
    model.append(std::move(reply));
    const auto roles = model.roleNames();
    for (int row = 0; row < model.rowCount(); ++row)
        for (auto it = roles.cbegin(); it != roles.cend(); ++it)
            model.data(model.index(row), it.key());
    return 0;
}
