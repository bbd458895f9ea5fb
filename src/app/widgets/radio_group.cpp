#include "app/widgets/radio_group.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>
#include <numeric>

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
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked) emit itemChecked(id);
    });
}

void RadioGroup::setItemIndex(int index) {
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

void RadioGroup::changeEvent(QEvent* event) {
    QGroupBox::changeEvent(event);
    // The marks' size comes from the style, the captions' width from the font.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) placeItems();
}

namespace {

QFont smaller(QFont f) {
    if (f.pixelSize() > 0)
        f.setPixelSize(f.pixelSize() - 1);
    else
        f.setPointSizeF(f.pointSizeF() - 0.5);
    return f;
}

bool canShrink(const QFont& f) {
    return f.pixelSize() > 0 ? f.pixelSize() > 8 : f.pointSizeF() > 6.0;
}

}  // namespace

void RadioGroup::placeItems() {
    // Filled column by column, as the Windows control does, in equal columns where the captions
    // fit them. All items share one font; a caption is never cut, and it ends at least
    // kCaptionGap before the next column's mark: the columns take the width their captions need
    // when equal ones would not do, and only when even that fails the whole group's font gets
    // smaller.
    const int n = count();
    if (n == 0) return;
    const int perColumn = (n + columns_ - 1) / columns_;
    const int top = 14, left = 6;
    const int available = width() - 2 * left;
    const int h = (height() - top - 3) / perColumn;
    QRadioButton* first = buttons_.front();
    const int mark =
        first->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, first) +
        first->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, first);

    QFont f = font();
    std::vector<int> need(size_t(columns_), 0);
    auto measure = [&] {
        const QFontMetrics metrics(f);
        std::fill(need.begin(), need.end(), 0);
        for (int i = 0; i < n; ++i) {
            const int column = i / perColumn;
            const int gap = column + 1 < columns_ ? kCaptionGap : 0;
            need[size_t(column)] =
                std::max(need[size_t(column)],
                         mark + metrics.horizontalAdvance(buttons_[size_t(i)]->text()) + gap);
        }
        return std::accumulate(need.begin(), need.end(), 0);
    };
    while (measure() > available && canShrink(f)) f = smaller(f);

    const int equal = available / columns_;
    std::vector<int> widths(size_t(columns_), equal);
    if (*std::max_element(need.begin(), need.end()) > equal) {
        const int spare = std::max(0, available - std::accumulate(need.begin(), need.end(), 0));
        for (int c = 0; c < columns_; ++c) widths[size_t(c)] = need[size_t(c)] + spare / columns_;
    }
    std::vector<int> lefts(size_t(columns_), left);
    for (int c = 1; c < columns_; ++c)
        lefts[size_t(c)] = lefts[size_t(c - 1)] + widths[size_t(c - 1)];

    for (int i = 0; i < n; ++i) {
        QRadioButton* b = buttons_[size_t(i)];
        const int column = i / perColumn;
        // A button ends where the space before the next column's mark begins.
        const int gap = column + 1 < columns_ ? kCaptionGap : 0;
        b->setFont(f);
        b->setGeometry(lefts[size_t(column)], top + (i % perColumn) * h,
                       widths[size_t(column)] - gap, h);
    }
}

}  // namespace kelvari
