/*
 * Adjusts line edits through their palette and cursor position.
 */
#include "app/widgets/line_edits.h"

#include <QLineEdit>
#include <QPalette>

namespace kelvari {

void makeReadableReadout(QLineEdit* edit) {
    QPalette pal = edit->palette();
    // Only the Disabled group changes, so an enabled box keeps its colour.
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(kReadoutText));
    edit->setPalette(pal);
}

void setTextFromStart(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    edit->setCursorPosition(0);
}

}  // namespace kelvari
