#pragma once
// Small looks and habits of the window's text boxes.
#include <QColor>

class QLineEdit;

namespace kelvari {

// The text colour of a read-only readout drawn disabled: dark enough to read on the disabled
// field's grey (the style's own disabled text is about 1.6:1 there).
inline constexpr QRgb kReadoutText = 0xFF3C3C3C;

// A disabled box that only shows a value (the frequency): it stays disabled, but its text is
// drawn readable.
void makeReadableReadout(QLineEdit* edit);

// A text put into the box by the program is shown from its beginning; what the user types
// keeps the cursor where it is. (A line edit shows the end of a long text it is given.)
void showTextFromStart(QLineEdit* edit);

}  // namespace kelvari
