// The properties panel's card choice holds any number of families legibly, each shown and
// chosen by its card number: as buttons while the box holds them, else as a drop-down list.
#include "app/window/card_choice.h"

#include <QComboBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QTest>

#include "app/widgets/radio_group.h"
#include "app/window/panel_support.h"
#include "app/window/properties_panel.h"

using namespace kelvari;

class CardChoiceTest : public QObject {
    Q_OBJECT
  private slots:
    void everyFamilyIsShownWholeAndChosenByItsNumber_data();
    void everyFamilyIsShownWholeAndChosenByItsNumber();
};

namespace {

constexpr CardOperations kSome = {};

CardFamily family(int32_t card, const char* caption) {
    return {card, "key", caption, CardReach::Ports, &kSome, volumeLevelIsPosition};
}

// The families built here, with more of them after the last.
std::vector<CardFamily> offeredAnd(std::initializer_list<const char*> more) {
    std::vector<CardFamily> families(offeredFamilies().begin(), offeredFamilies().end());
    int32_t card = families.back().card;
    for (const char* caption : more) families.push_back(family(++card, caption));
    return families;
}

}  // namespace

Q_DECLARE_METATYPE(std::vector<CardFamily>)

void CardChoiceTest::everyFamilyIsShownWholeAndChosenByItsNumber_data() {
    QTest::addColumn<std::vector<CardFamily>>("families");
    QTest::addColumn<bool>("list");
    QTest::addRow("the families built here") << offeredAnd({}) << false;
    QTest::addRow("one more") << offeredAnd({"Seventh Card With A Long Name (beta test)"}) << true;
    QTest::addRow("two more") << offeredAnd({"Seventh Card", "Eighth Card Deluxe II"}) << true;
    // Numbers with gaps, as a family not built here leaves one.
    QTest::addRow("gaps") << std::vector<CardFamily>{family(0, "Zero"), family(2, "Two"),
                                                     family(3, "Three"), family(7, "Seven")}
                          << false;
    std::vector<CardFamily> many;
    for (int32_t card = 0; card < 30; card += 2)
        many.push_back(family(card, card % 4 ? "A Card Family Named At Length" : "Short"));
    QTest::addRow("fifteen with gaps") << many << true;
}

void CardChoiceTest::everyFamilyIsShownWholeAndChosenByItsNumber() {
    QFETCH(std::vector<CardFamily>, families);
    QFETCH(bool, list);
    QWidget panel;
    makeGreyPanel(&panel, 47, 118, 276, 187);
    auto* choice = new CardChoice(families, &panel);
    place(choice, 0, 0, 273, 65);
    usePanelLook(&panel);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(choice->list() != nullptr, list);
    QCOMPARE(choice->buttons() == nullptr, list);
    QSignalSpy checked(choice, &CardChoice::cardChecked);

    for (size_t i = 0; i < families.size(); ++i) {
        const CardFamily& f = families[i];
        const QString caption = QString::fromUtf8(f.caption);
        QVERIFY2(choice->rect().contains(choice->childrenRect()), f.caption);
        if (QComboBox* l = choice->list()) {
            // In the list, in the table's order, and whole in the box once chosen.
            QCOMPARE(l->count(), int(families.size()));
            QCOMPARE(l->itemText(int(i)), caption);
            l->setCurrentIndex(int(i));
            QStyleOptionComboBox option;
            option.initFrom(l);
            const QRect field = l->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, l);
            QVERIFY2(l->fontMetrics().horizontalAdvance(caption) <= field.width(), f.caption);
            QVERIFY2(l->fontMetrics().height() <= field.height(), f.caption);
            QVERIFY2(l->font().pixelSize() >= panel.font().pixelSize(), f.caption);
        } else {
            // A button's caption ends inside it (the looks test checks the gaps).
            QRadioButton* b = choice->buttons()->button(int(i));
            QCOMPARE(b->text(), caption);
            QTest::mouseClick(b, Qt::LeftButton, {}, {5, 6});
            QVERIFY2(b->isChecked(), f.caption);
            const int mark =
                b->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b) +
                b->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
            QVERIFY2(mark + b->fontMetrics().horizontalAdvance(caption) <= b->width(), f.caption);
            QVERIFY2(choice->rect().adjusted(2, 0, -2, 0).contains(b->geometry()), f.caption);
        }
        QCOMPARE(choice->card(), f.card);
        QCOMPARE(checked.size(), int(i) + 1);
        QCOMPARE(checked.last().at(0).value<int32_t>(), f.card);
    }
    // A number between two families shows the one before it, one past them the last, a
    // negative none.
    for (size_t i = 0; i < families.size(); ++i) {
        const int32_t next = i + 1 < families.size() ? families[i + 1].card : INT32_MAX;
        for (int32_t card = families[i].card; card < next && card - families[i].card < 3; ++card) {
            choice->setCard(card);
            QCOMPARE(choice->card(), families[i].card);
        }
    }
    choice->setCard(INT32_MAX);
    QCOMPARE(choice->card(), families.back().card);
    choice->setCard(-1);
    QCOMPARE(choice->card(), -1);
}

QTEST_MAIN(CardChoiceTest)
#include "card_choice_test.moc"
