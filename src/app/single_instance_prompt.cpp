/*
 * Shows a modal warning box with three buttons and maps the button the user clicked to a
 * SilentChoice.
 */
#include "single_instance_prompt.h"

#include <QMessageBox>
#include <QPushButton>

namespace orvi {

SingleInstance::SilentChoice askAboutSilentInstance() {
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Orvi"));
    box.setIcon(QMessageBox::Warning);
    box.setText(QStringLiteral("Orvi đang chạy nhưng không phản hồi."));
    box.setTextFormat(Qt::PlainText);
    QPushButton *wait = box.addButton(QStringLiteral("Chờ thêm"), QMessageBox::AcceptRole);
    QPushButton *quit = box.addButton(QStringLiteral("Thoát bản đang chạy"), QMessageBox::DestructiveRole);
    QPushButton *leave = box.addButton(QStringLiteral("Đóng"), QMessageBox::RejectRole);
    leave->setAccessibleName(QStringLiteral("Đóng"));
    wait->setAccessibleName(QStringLiteral("Chờ thêm"));
    quit->setAccessibleName(QStringLiteral("Thoát bản đang chạy"));
    // Enter waits, and Escape leaves.
    box.setDefaultButton(wait);
    box.setEscapeButton(leave);
    box.exec();
    if (box.clickedButton() == wait) return SingleInstance::SilentChoice::Wait;
    if (box.clickedButton() == quit) return SingleInstance::SilentChoice::QuitIt;
    // Anything that is not wait or quit counts as Leave, including closing the box from its title
    // bar.
    return SingleInstance::SilentChoice::Leave;
}

} // namespace orvi
