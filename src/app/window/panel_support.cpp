/*
 * Makes the plain-text captions and the grey look that the panels share, both put in position
 * through place().
 */
#include "app/window/panel_support.h"

#include <QPalette>

#include "app/widgets/ui_fonts.h"

namespace kelvari {

QLabel* placeCaption(const char* text, QWidget* parent, int left, int top) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setTextFormat(Qt::PlainText);
    return place(l, left, top);
}

void makeGreyPanel(QWidget* panel, int left, int top, int width, int height) {
    // A child widget does not paint its Window colour by itself: without this the picture behind
    // the panel would show through the grey.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, QColor(0xbd, 0xbd, 0xbd));
    pal.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(pal);
    // Arial with a 14 pixel cell.
    panel->setFont(fontWithCellHeight(QStringLiteral("Arial"), 14));
    place(panel, left, top, width, height);
}

}  // namespace kelvari
