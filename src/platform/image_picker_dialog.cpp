#include "image_picker_dialog.h"

#include <QCoroSignal>
#include <QFileDialog>
#include <QStandardPaths>

namespace orvi {

DialogImagePicker::DialogImagePicker(QObject *parent) : ImagePicker(parent) {}

DialogImagePicker::~DialogImagePicker() {
    if (m_dialog) m_dialog->reject();
    delete m_dialog;
}

QCoro::Task<std::optional<QString>> DialogImagePicker::pickImage() {
    // One dialog at a time: a second ask brings the open one forward.
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        co_return std::nullopt;
    }
    auto *dialog = new QFileDialog(nullptr, QStringLiteral("Chọn ảnh"),
                                   QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    m_dialog = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(QStringLiteral("Ảnh (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
    dialog->setWindowModality(Qt::ApplicationModal);
    QPointer guard(dialog);
    dialog->open();
    // finished() comes for both choosing and cancelling, and when the dialog closes with the app.
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (!guard || result != QDialog::Accepted) co_return std::nullopt;
    const QStringList files = guard->selectedFiles();
    if (files.isEmpty()) co_return std::nullopt;
    co_return files.constFirst();
}

} // namespace orvi
