#pragma once
// What the window's panels share: placing a control, a plain-text caption, a grey panel.
#include <QLabel>
#include <QWidget>

namespace kelvari {

// Puts `w` at its place; without a size it takes the size its contents need.
template <class W>
W* place(W* w, int left, int top, int width = -1, int height = -1) {
    if (width < 0 || height < 0) {
        w->adjustSize();
        w->move(left, top);
    } else {
        w->setGeometry(left, top, width, height);
    }
    return w;
}

// A caption of plain text (nothing in it is taken as markup).
QLabel* placeCaption(const char* text, QWidget* parent, int left, int top);

// Makes `panel` one of the window's grey panels, in the panels' font, at its place.
void makeGreyPanel(QWidget* panel, int left, int top, int width, int height);

}  // namespace kelvari
