#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace orvi {

class Api;
class ImagePicker;

// The add-word sheet's content: a typed word translated and saved at once, or the text of a
// picture read by the service. Lives as long as the sheet is open.
class AddScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    static inline const QString kSaveFailed = QStringLiteral("Không lưu được từ, thử lại.");
    static inline const QString kOcrFailed = QStringLiteral("OCR lỗi, thử lại.");
    static inline const QString kImageTooLarge = QStringLiteral("Ảnh quá lớn (trên 20 MB) — chọn ảnh khác.");
    // Pictures above this are not read into memory at all.
    static constexpr qint64 kMaxImageBytes = 20 * 1024 * 1024;

    explicit AddScreenState(QObject *parent = nullptr);
    ~AddScreenState() override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    QString message() const { return m_message; }
    bool busy() const { return m_busy; }

    // Enter in the field or "Dịch & Lưu": nothing for a blank field or while a request runs.
    Q_INVOKABLE void translateAndSave();
    // "OCR ảnh": the learner chooses a picture and the service reads it.
    Q_INVOKABLE void ocr();
    QCoro::Task<> translateAndSaveAsync();
    QCoro::Task<> ocrAsync();

    // "✓ Đã lưu "{term}" = {translation}. Sẽ nhắc ôn lại!" or the already-saved line.
    static QString savedMessage(const QString &term, const QString &translation, bool deduped);
    // "OCR: "{text}" → {translation}"
    static QString ocrMessage(const QString &text, const QString &translation);

signals:
    void changed();
    // A translate-and-save ended, saved or not: the next word goes into the field.
    void saveEnded();

private:
    QPointer<Api> m_api;
    std::unique_ptr<ImagePicker> m_picker;
    QString m_text;
    QString m_message;
    bool m_busy = false;
    bool m_picking = false;
    bool m_gone = false;
};

} // namespace orvi
