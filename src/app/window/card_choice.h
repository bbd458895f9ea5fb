#pragma once
// The properties panel's card choice: the families as radio buttons while the card box holds
// them legibly, else a drop-down list of them in the box, which holds any number.
#include <QWidget>
#include <span>
#include <vector>

#include "drivers/card_family.h"

class QComboBox;
class QGroupBox;

namespace kelvari {

class RadioGroup;

class CardChoice : public QWidget {
    Q_OBJECT
  public:
    CardChoice(std::span<const CardFamily> families, QWidget* parent);

    // The card number chosen, -1 for none.
    int32_t card() const;
    // Shows a card number as the choice's item that shows it (indexShowing).
    void setCard(int32_t card);

    // One of the two is made, the other is null.
    RadioGroup* buttons() const { return buttons_; }
    QComboBox* list() const { return list_; }

  signals:
    // A family was chosen, by the user or from code.
    void cardChecked(int32_t card);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::vector<CardFamily> families_;
    RadioGroup* buttons_ = nullptr;
    QGroupBox* listBox_ = nullptr;
    QComboBox* list_ = nullptr;
};

}  // namespace kelvari
