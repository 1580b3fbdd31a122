#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

namespace orvi {

// Says an English word or phrase aloud: the dictionary's recording when there is one,
// otherwise the platform's text-to-speech. One instance serves the whole application.
class Pronouncer : public QObject {
    Q_OBJECT
public:
    static Pronouncer &instance();

    // Speaks the trimmed text; a blank text does nothing.
    QCoro::Task<> speak(QString text);

private:
    explicit Pronouncer(QObject *parent = nullptr);
};

} // namespace orvi
