#pragma once

#include "image_picker.h"

#include <QFileDialog>
#include <QPointer>

namespace orvi {

// The system's file dialog (native where the platform has one), filtered to pictures. It opens
// without blocking: the event loop keeps running while the learner chooses.
class DialogImagePicker : public ImagePicker {
    Q_OBJECT
public:
    explicit DialogImagePicker(QObject *parent = nullptr);
    ~DialogImagePicker() override;

    QCoro::Task<std::optional<QString>> pickImage() override;

    // The dialog while it is open, for tests.
    QFileDialog *dialog() const { return m_dialog; }

private:
    QPointer<QFileDialog> m_dialog;
};

} // namespace orvi
