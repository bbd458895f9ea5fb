/*
 * Builds fonts by pixel size or by cell height, after swapping a missing family for an installed
 * one.
 */
#include "app/widgets/ui_fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>

namespace kelvari {

QString installedFamily(const QString& family) {
    if (QFontDatabase::hasFamily(family)) return family;
    static const QString kStandIn = "Liberation Sans";
    if (QFontDatabase::hasFamily(kStandIn)) return kStandIn;
    return family;  // let the font system substitute
}

QFont fontWithPixelSize(const QString& family, int pixels, bool bold) {
    QFont font(installedFamily(family));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFont fontWithCellHeight(const QString& family, int cellHeight, bool bold) {
    QFont font = fontWithPixelSize(family, cellHeight, bold);
    // Ascent plus descent is usually more than the em size, so the size drops a pixel at a time
    // until the cell fits; if none fits, it ends at 2.
    for (int px = cellHeight; px > 1; --px) {
        font.setPixelSize(px);
        QFontMetrics metrics(font);
        if (metrics.ascent() + metrics.descent() <= cellHeight) break;
    }
    return font;
}

}  // namespace kelvari
