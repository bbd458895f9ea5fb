/*
 * Offers card families through one of two controls and reports the choice as a card number. The
 * constructor picks the control by the number of families; from then on a null buttons_ means that
 * the list is in use. Both controls work with indexes into families_, which cardAt() and
 * indexShowing() translate to and from card numbers.
 */
#include "app/window/card_choice.h"

#include <QComboBox>
#include <QGroupBox>
#include <QResizeEvent>

#include "app/widgets/radio_group.h"

namespace kelvari {
namespace {
const QString kCaption = QStringLiteral("FM Card: ");
}

CardChoice::CardChoice(std::span<const CardFamily> families, QWidget* parent)
    : QWidget(parent), families_(families.begin(), families.end()) {
    QStringList captions;
    for (const CardFamily& family : families_) captions << QString::fromUtf8(family.caption);
    if (!cardChoiceIsList(families_.size())) {
        buttons_ = new RadioGroup(kCaption, captions, kCardChoiceColumns, this);
        connect(buttons_, &RadioGroup::itemChecked, this,
                [this](int index) { emit cardChecked(cardAt(families_, index)); });
        return;
    }
    listBox_ = new QGroupBox(kCaption, this);
    list_ = new QComboBox(listBox_);
    list_->addItems(captions);
    list_->setCurrentIndex(-1);  // none chosen yet, as with buttons
    list_->setMaxVisibleItems(12);
    // Connected after the index is set to -1, so filling the list emits no cardChecked; the check
    // below keeps a later clearing silent too.
    connect(list_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) emit cardChecked(cardAt(families_, index));
    });
}

int32_t CardChoice::card() const {
    return cardAt(families_, buttons_ ? buttons_->itemIndex() : list_->currentIndex());
}

void CardChoice::setCard(int32_t card) {
    const int index = indexShowing(families_, card);
    if (buttons_)
        buttons_->setItemIndex(index);
    else
        list_->setCurrentIndex(index);
}

void CardChoice::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (buttons_) {
        buttons_->setGeometry(rect());
        return;
    }
    listBox_->setGeometry(rect());
    // The list across the box, in the middle of the room below the caption.
    const int top = 14, h = list_->sizeHint().height();
    // With a height of 60 and a list 24 high, (60 - 14 - 3 - 24) / 2 gives 9, so the list starts
    // at 23. Where the room is too small, max() holds it at 14.
    list_->setGeometry(6, top + std::max(0, (height() - top - 3 - h) / 2), width() - 12, h);
}

}  // namespace kelvari
