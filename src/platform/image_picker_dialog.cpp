/*
 * Shows a non-blocking QFileDialog for one existing picture and suspends the calling coroutine
 * until the dialog finishes or is destroyed. A shared Pick holds the answer and the suspended
 * handle. Whichever of finished or destroyed arrives first settles it, and later arrivals are
 * ignored. m_dialog tracks the open dialog through a QPointer, which clears itself once
 * WA_DeleteOnClose deletes the dialog.
 */
#include "image_picker_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <coroutine>
#include <memory>

namespace orvi {

DialogImagePicker::DialogImagePicker(QObject *parent) : ImagePicker(parent) {}

DialogImagePicker::~DialogImagePicker() {
    // Rejecting first emits finished, so a waiting pickImage resumes with nullopt before the
    // dialog is deleted.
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
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!QDir(folder).exists()) folder = QDir::homePath();
    auto *dialog = new QFileDialog(nullptr, QStringLiteral("Chọn ảnh"), folder);
    m_dialog = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(QStringLiteral("Ảnh (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
    dialog->setWindowModality(Qt::ApplicationModal);
    // The answer is taken inside the dialog's own finished() and handed to the waiting coroutine,
    // which may resume after the dialog is gone.
    struct Pick {
        std::optional<std::optional<QString>> answer;
        std::coroutine_handle<> waiter;
        void give(std::optional<QString> path) {
            if (answer) return;
            answer = std::move(path);
            if (auto h = std::exchange(waiter, {})) h.resume();
        }
    };
    struct Awaiter {
        std::shared_ptr<Pick> pick;
        // If finished already fired before the co_await, no suspension happens and the stored
        // answer is used directly.
        bool await_ready() const noexcept { return pick->answer.has_value(); }
        void await_suspend(std::coroutine_handle<> h) noexcept { pick->waiter = h; }
        void await_resume() const noexcept {}
    };
    auto pick = std::make_shared<Pick>();
    connect(dialog, &QDialog::finished, dialog, [pick, dialog](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            pick->give(files.constFirst());
        else
            pick->give(std::nullopt);
    });
    // Covers a dialog deleted without finishing, such as by the destructor, so the waiting
    // coroutine is still resumed with nullopt.
    connect(dialog, &QObject::destroyed, [pick] { pick->give(std::nullopt); });
    dialog->open();
    co_await Awaiter{pick};
    co_return *pick->answer;
}

} // namespace orvi
