#pragma once
// The Windows fonts the pictures and the menu are designed for, with the metric-compatible
// Liberation fonts standing in where the Windows ones are not installed.
#include <QFont>
#include <QString>

namespace kelvari {

// `family` when installed, otherwise its metric-compatible stand-in ("Liberation Sans" for
// "Arial" and "MS Sans Serif").
QString installedFamily(const QString& family);

// A font of the given pixel (em) size.
QFont fontWithPixelSize(const QString& family, int pixels, bool bold = false);

// A font whose cell (ascent + descent) is at most `cellHeight` pixels: what a positive font
// height means on Windows.
QFont fontWithCellHeight(const QString& family, int cellHeight, bool bold = false);

inline QFont arialFont(int pixels, bool bold = false) {
    return fontWithPixelSize("Arial", pixels, bold);
}

}  // namespace kelvari
