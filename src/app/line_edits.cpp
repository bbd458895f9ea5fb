#include "app/line_edits.h"

#include <QLineEdit>
#include <QPalette>
#include <memory>
#include <utility>

namespace kelvari {

void makeReadableReadout(QLineEdit* edit) {
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(kReadoutText));
    edit->setPalette(pal);
}

void showTextFromStart(QLineEdit* edit) {
    // textEdited comes before textChanged for what the user does (typing, undo, paste), and
    // never for setText: a change without it came from the program.
    auto typed = std::make_shared<bool>(false);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [typed] { *typed = true; });
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, typed] {
        if (std::exchange(*typed, false)) return;
        edit->setCursorPosition(0);
    });
}

}  // namespace kelvari
