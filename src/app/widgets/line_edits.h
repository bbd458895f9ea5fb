#pragma once
// Small looks and habits of the window's text boxes.
#include <QColor>
#include <QString>

class QLineEdit;

namespace kelvari {

// The text colour of a read-only readout drawn disabled: dark enough to read on the disabled
// field's grey (the style's own disabled text is about 1.6:1 there).
inline constexpr QRgb kReadoutText = 0xFF3C3C3C;

// A disabled box that only shows a value (the frequency): it stays disabled, but its text is
// drawn readable.
void makeReadableReadout(QLineEdit* edit);

// Puts a text into the box shown from its beginning (a line edit given a text shows its end,
// even when the text is the one it already holds).
void setTextFromStart(QLineEdit* edit, const QString& text);

}  // namespace kelvari
