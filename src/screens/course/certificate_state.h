#pragma once

#include "json.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvi {

// Where the learner wants a file saved: the platform's save dialog, or a fake in tests.
class SavePathChooser {
public:
    virtual ~SavePathChooser() = default;
    // An empty text when the learner cancels.
    virtual QString choose(const QString &suggestedPath) = 0;

    static SavePathChooser *instance();
    static void setInstance(SavePathChooser *chooser);
};

// An issued certificate: the texts of its panel, and the same certificate as a PDF of one A4
// landscape page with real text (fonts embedded), which then opens in the desktop's viewer.
class CertificateState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The certificate object of the service's answer, as JSON text.
    Q_PROPERTY(QString certificate READ certificate WRITE setCertificate NOTIFY changed)
    Q_PROPERTY(QString courseTitle READ courseTitle NOTIFY changed)
    Q_PROPERTY(QString holderLine READ holderLine NOTIFY changed)
    Q_PROPERTY(QString gradeLine READ gradeLine NOTIFY changed)
    Q_PROPERTY(QString footerLine READ footerLine NOTIFY changed)
public:
    static inline const QString kHeading = QStringLiteral("CHỨNG CHỈ HOÀN THÀNH");
    static inline const QString kSaveFailed = QStringLiteral("Không lưu được tệp PDF.");

    using QObject::QObject;

    QString certificate() const { return m_text; }
    void setCertificate(const QString &json);
    QString courseTitle() const;
    QString holderLine() const;
    QString gradeLine() const;
    QString footerLine() const;

    // Writes the PDF; false when the file cannot be written.
    Q_INVOKABLE bool writePdf(const QString &path) const;
    // Asks where to save, writes there, then opens the file.
    Q_INVOKABLE void savePdf();
    // A file name made from the course's title.
    QString suggestedFileName() const;
    // The notice after a save: "Đã lưu PDF vào {path}".
    static QString savedLine(const QString &path);

signals:
    void changed();
    void notice(const QString &text);

private:
    QString m_text;
    Json m_data;
};

} // namespace orvi
