/*
 * Both boxes are built by one helper, which sets the application icon first and then waits in the
 * box's own event loop until the user closes it.
 */
#include "app/message_boxes.h"

#include <QApplication>
#include <QMessageBox>

#include "app/artwork.h"

namespace kelvari {
namespace {

void show(QMessageBox::Icon icon, const std::string& title, const std::string& text) {
    useApplicationIcon();
    QMessageBox box(icon, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

void showAccessMessage(const std::string& title, const std::string& text) {
    show(QMessageBox::NoIcon, title, text);
}

void showErrorBox(const std::string& title, const std::string& text) {
    show(QMessageBox::Critical, title, text);
}

void useApplicationIcon() {
    static bool set = false;
    if (set) return;
    // Set before the icon is drawn, so every later call returns at once.
    set = true;
    QApplication::setWindowIcon(artwork::applicationIcon());
}

}  // namespace kelvari
