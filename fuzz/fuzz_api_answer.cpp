// The client's decoding of a raw answer into a value or an ApiException, and the operations' first
// unpacking steps. Input: "{status} {content type}\n{body bytes}".
#include "fuzz_support.h"

#include "api.h"
#include "api_exception.h"
#include "api_paths.h"

#include <QCoreApplication>
#include <QHash>

#include <charconv>

using namespace orvi;

namespace {

// Stores that answer at once, so that a 401's sign-out finishes inside the run.
class NowSecureStore : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};
class NowPreferences : public PreferencesStore {
public:
    QString value(const QString &key) const override { return m_values.value(key); }
    bool contains(const QString &key) const override { return m_values.contains(key); }
    void setValue(const QString &key, const QString &value) override { m_values.insert(key, value); }
    void remove(const QString &key) override { m_values.remove(key); }

private:
    QHash<QString, QString> m_values;
};

// The keys the operations unpack lists from.
const char *const kListKeys[] = {"items", "devices", "cards", "materials", "courses", "comments"};
const char *const kListOrEmptyKeys[] = {"items", "papers"};

Api *api() {
    static NowSecureStore store;
    static NowPreferences preferences;
    static Api *instance = new Api(QStringLiteral("http://127.0.0.1:9"), &store, &preferences);
    return instance;
}

void shapes(const Json &answer) {
    try {
        const Json object = expectObject(answer);
        FUZZ_CHECK(object.is_object());
    } catch (const ShapeError &) {
        FUZZ_CHECK(!answer.is_object());
    }
    for (const char *key : kListKeys) {
        try {
            FUZZ_CHECK(listUnder(answer, key).is_array());
        } catch (const ShapeError &) {
        }
    }
    for (const char *key : kListOrEmptyKeys) {
        try {
            FUZZ_CHECK(listUnderOrEmpty(answer, key).is_array());
        } catch (const ShapeError &) {
            FUZZ_CHECK(!answer.is_object() || answer.contains(key));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto [head, rest] = fuzz::splitAtNewline(data, size);
    int status = 200;
    const std::size_t space = head.find(' ');
    const std::string_view statusText = head.substr(0, space);
    std::from_chars(statusText.data(), statusText.data() + statusText.size(), status);
    const std::string_view contentType =
        space == std::string_view::npos ? std::string_view() : head.substr(space + 1);

    Json answer;
    try {
        answer = api()->decode(status, QByteArray(contentType.data(), qsizetype(contentType.size())),
                               QByteArray(rest.data(), qsizetype(rest.size())));
    } catch (const ApiException &e) {
        // A failure keeps the status it came with; a success status fails only on a body it cannot read.
        FUZZ_CHECK(e.status() == status);
        FUZZ_CHECK(!e.error().isEmpty());
        FUZZ_CHECK(status >= 400 || e.error() == u"bad_response");
        return 0;
    }
    FUZZ_CHECK(status < 400);
    shapes(answer);
    // The sign-in operations' check of the token they received.
    const auto token = answer.is_object() && answer.contains("accessToken") ? answer["accessToken"] : Json();
    api()->saveToken(token);
    return 0;
}
