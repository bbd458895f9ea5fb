/*
 * Puts up the program's message boxes through two local helpers: one blocks in the box's own event
 * loop until it is answered, the other leaves the box open and returns at once. The public
 * functions only choose the helper and the icon. Both helpers see to the application icon before
 * they make a box.
 */
#include "app/window/message_boxes.h"

#include <QApplication>
#include <QMessageBox>

#include "app/widgets/artwork.h"

namespace kelvari {
namespace {

void show(QMessageBox::Icon icon, const std::string& title, const std::string& text) {
    useApplicationIcon();
    QMessageBox box(icon, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// The box must outlive this call, so it is made on the heap; WA_DeleteOnClose has Qt free it when
// it is closed, and nobody keeps the pointer.
void showWithoutWaiting(QMessageBox::Icon icon, const std::string& title, const std::string& text) {
    useApplicationIcon();
    auto* box = new QMessageBox(icon, QString::fromStdString(title), QString::fromStdString(text),
                                QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

}  // namespace

void showErrorBoxWithoutWaiting(const std::string& title, const std::string& text) {
    showWithoutWaiting(QMessageBox::Critical, title, text);
}

void showWarningWithoutWaiting(const std::string& title, const std::string& text) {
    showWithoutWaiting(QMessageBox::Warning, title, text);
}

void showInformationWithoutWaiting(const std::string& title, const std::string& text) {
    showWithoutWaiting(QMessageBox::Information, title, text);
}

void showAccessMessage(const std::string& title, const std::string& text) {
    show(QMessageBox::NoIcon, title, text);
}

void showErrorBox(const std::string& title, const std::string& text) {
    show(QMessageBox::Critical, title, text);
}

void useApplicationIcon() {
    // Each box comes through here, so the flag keeps the icon from being drawn more than once.
    static bool set = false;
    if (set) return;
    set = true;
    QApplication::setWindowIcon(artwork::applicationIcon());
}

}  // namespace kelvari
