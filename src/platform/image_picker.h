#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvi {

// Lets the learner choose one picture from their files.
class ImagePicker : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<ImagePicker>()>;

    using QObject::QObject;

    // The chosen file's path, or nullopt when the learner cancelled.
    virtual QCoro::Task<std::optional<QString>> pickImage() = 0;

    // The platform's picker, or the one a test installed.
    static std::unique_ptr<ImagePicker> create();
    // An empty factory restores the platform's picker.
    static void setFactory(Factory factory);
};

} // namespace orvi
