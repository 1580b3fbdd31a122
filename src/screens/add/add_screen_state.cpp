#include "add_screen_state.h"

#include "api.h"
#include "api_msg.h"
#include "image_picker.h"

#include <QFile>

namespace orvi {

namespace {

// A text field of an answer, or empty when it is absent or not a text.
QString textOf(const Json &object, const char *key) {
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

Json textOrNull(const Json &object, const char *key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? *it : Json(nullptr);
}

} // namespace

AddScreenState::AddScreenState(QObject *parent) : QObject(parent), m_api(Api::instance()) {}

AddScreenState::~AddScreenState() {
    // A picker that closes its dialog on the way out answers a cancel at once: this state must
    // not act on it half destroyed.
    m_gone = true;
    m_picker.reset();
}

void AddScreenState::setText(const QString &text) {
    if (text == m_text) return;
    m_text = text;
    emit changed();
}

QString AddScreenState::savedMessage(const QString &term, const QString &translation, bool deduped) {
    if (deduped) return QStringLiteral("\"%1\" đã có trong sổ từ.").arg(term);
    // A word the service could not translate is still saved, and the learner is told it has no
    // meaning yet.
    if (translation.isEmpty())
        return QStringLiteral("✓ Đã lưu \"%1\" — chưa tìm được nghĩa. Sẽ nhắc ôn lại!").arg(term);
    return QStringLiteral("✓ Đã lưu \"%1\" = %2. Sẽ nhắc ôn lại!").arg(term, translation);
}

QString AddScreenState::ocrMessage(const QString &text, const QString &translation) {
    return QStringLiteral("OCR: \"%1\" → %2").arg(text, translation);
}

void AddScreenState::translateAndSave() {
    translateAndSaveAsync();
}

QCoro::Task<> AddScreenState::translateAndSaveAsync() {
    const QString term = m_text.trimmed();
    if (term.isEmpty() || m_busy || !m_api) co_return;
    QPointer self(this);
    QPointer<Api> api = m_api;
    m_busy = true;
    emit changed();
    try {
        const Json translated = co_await api->translate(term, QStringLiteral("word"));
        if (!self) co_return;
        if (!api) throw std::runtime_error("client gone");
        Json record = Json::object();
        record["term"] = term.toStdString();
        record["meaningVi"] = textOrNull(translated, "translation");
        record["ipa"] = textOrNull(translated, "ipa");
        record["sourceType"] = "manual";
        const Json saved = co_await api->saveVocab(std::move(record));
        if (!self) co_return;
        const auto deduped = saved.find("deduped");
        const bool already = deduped != saved.end() && deduped->is_boolean() && deduped->get<bool>();
        m_message = savedMessage(term, textOf(translated, "translation"), already);
        m_text.clear();
    } catch (const std::exception &e) {
        if (!self) co_return;
        // The word stays in the field for another try.
        m_message = apiMsg(e, kSaveFailed);
    } catch (...) {
        if (!self) co_return;
        m_message = kSaveFailed;
    }
    m_busy = false;
    emit changed();
    emit saveEnded();
}

void AddScreenState::ocr() {
    ocrAsync();
}

QCoro::Task<> AddScreenState::ocrAsync() {
    if (m_busy || m_picking || !m_api) co_return;
    QPointer self(this);
    if (!m_picker) m_picker = ImagePicker::create();
    m_picking = true;
    std::optional<QString> path;
    try {
        path = co_await m_picker->pickImage();
    } catch (...) {
    }
    if (!self || m_gone) co_return;
    m_picking = false;
    // A cancel leaves everything as it was.
    if (!path || m_busy) co_return;
    QPointer<Api> api = m_api;
    m_busy = true;
    emit changed();
    try {
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("picture unreadable");
        if (file.size() > kMaxImageBytes) {
            m_message = kImageTooLarge;
        } else {
            const QByteArray bytes = file.readAll();
            file.close();
            if (bytes.isEmpty()) throw std::runtime_error("picture empty");
            // The service reads the picture by its bytes: the prefix is the same for every format.
            const QString dataUrl =
                QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(bytes.toBase64());
            if (!api) throw std::runtime_error("client gone");
            const Json answer = co_await api->ocr(dataUrl);
            if (!self) co_return;
            m_message = ocrMessage(textOf(answer, "text"), textOf(answer, "translation"));
        }
    } catch (const std::exception &e) {
        if (!self) co_return;
        m_message = apiMsg(e, kOcrFailed);
    } catch (...) {
        if (!self) co_return;
        m_message = kOcrFailed;
    }
    m_busy = false;
    emit changed();
}

} // namespace orvi
