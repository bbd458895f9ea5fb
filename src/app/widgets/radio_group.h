#pragma once
// A choice control: one of its items or none. An index above the last item shows the last
// item, a negative one no selection.
#include <QGroupBox>
#include <QStringList>
#include <vector>

class QButtonGroup;
class QRadioButton;

namespace kelvari {

class RadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent);

    void setItemIndex(int index);
    // -1 when nothing is selected.
    int itemIndex() const;
    int count() const { return int(buttons_.size()); }
    QRadioButton* button(int index) const { return buttons_.at(size_t(index)); }

    // The least space between a caption's end and the next column's mark.
    static constexpr int kCaptionGap = 4;

  signals:
    // An item was checked, by a click or from code.
    void itemChecked(int index);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void placeItems();

    int columns_;
    QButtonGroup* group_;
    std::vector<QRadioButton*> buttons_;
};

}  // namespace kelvari
