/*
 * Lays out radio buttons in columns inside a group box. The constructor gives each button its list
 * index as its group id, so the checked id is the item index, or -1 when none is checked.
 * Positions depend on the current size and are worked out again on every resize.
 */
#include "app/radio_group.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QRadioButton>
#include <QStyle>

namespace kelvari {

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns,
                       QWidget* parent)
    : QGroupBox(caption, parent),
      columns_(columns < 1 ? 1 : columns),
      group_(new QButtonGroup(this)) {
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        group_->addButton(b, i);
        buttons_.push_back(b);
    }
    placeItems();
}

void RadioGroup::setItemIndex(int index) {
    // Without items, the limit below would give index -1.
    if (buttons_.empty()) return;
    if (index < 0) {
        // An exclusive group cannot uncheck its last button.
        group_->setExclusive(false);
        for (auto* b : buttons_) b->setChecked(false);
        group_->setExclusive(true);
        return;
    }
    if (index >= count()) index = count() - 1;
    buttons_[size_t(index)]->setChecked(true);
}

int RadioGroup::itemIndex() const { return group_->checkedId(); }

void RadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    placeItems();
}

void RadioGroup::placeItems() {
    // Filled column by column, as the Windows control does.
    const int n = count();
    if (n == 0) return;
    // Rounded up so that all items fit: 5 items in 2 columns give 3 rows, with items 0 to 2 on the
    // left and 3 and 4 on the right. The constructor keeps columns_ at 1 or more, so the division
    // is valid.
    const int perColumn = (n + columns_ - 1) / columns_;
    const int top = 14, left = 6;
    const int w = (width() - 2 * left) / columns_;
    const int h = (height() - top - 3) / perColumn;
    for (int i = 0; i < n; ++i) {
        QRadioButton* b = buttons_[size_t(i)];
        b->setGeometry(left + (i / perColumn) * w, top + (i % perColumn) * h, w, h);
        // A caption wider than its column is drawn smaller rather than cut off.
        QFont f = font();
        // Starts again from the group's own font, so a caption shrunk earlier can grow back when
        // the box widens.
        b->setFont(f);
        const int mark = b->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b) +
                         b->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
        while (f.pixelSize() > 8 && mark + QFontMetrics(f).horizontalAdvance(b->text()) > w) {
            f.setPixelSize(f.pixelSize() - 1);
            b->setFont(f);
        }
    }
}

}  // namespace kelvari
