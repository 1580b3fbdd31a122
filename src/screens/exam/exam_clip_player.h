#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace orvi {

class ClipPlayer;

// The listen button's own player: made with the button, released with it.
class ExamClipPlayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ExamClipPlayer(QObject *parent = nullptr);
    ~ExamClipPlayer() override;
    // From the beginning, on every press.
    Q_INVOKABLE void play(const QString &url);

private:
    std::unique_ptr<ClipPlayer> m_player;
};

} // namespace orvi
