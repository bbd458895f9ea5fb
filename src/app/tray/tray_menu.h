#pragma once
// The tray menu, drawn by us wherever it is shown: a 20-pixel margin strip on the left with the
// product name written upwards, each item's picture by its Tag left of the caption, a marked
// item's picture drawn as a pressed button instead of a check mark, the default item in bold,
// every item one pixel taller than the style makes it.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QMenu>

#include "app/tray/menu_item.h"

class QStyleOptionMenuItem;

namespace kelvari {

class TrayMenu : public QMenu {
    Q_OBJECT
  public:
    static constexpr int kLeftMargin = 20;     // the strip
    static constexpr int kMinTextOffset = 12;  // from the item's left to its caption, at least
    static constexpr int kPictureBox = 14;     // a 10x10 picture and its button frame
    static constexpr int kFrameWidth = 1;      // the line drawn round the menu
    static constexpr QRgb kFrameColour = 0xFF6E6E6E;
    // A marked item's pressed picture, in the window's pressed Stereo and Mono colours.
    static constexpr QRgb kPressedFace = 0xFF8A8A8A;
    static constexpr QRgb kPressedShadow = 0xFF404040;
    static constexpr QRgb kPressedLight = 0xFFF4F4F4;

    // The tray menu itself has the strip; its submenu (Sleep) is drawn the same way without.
    enum class Strip { Shown, None };
    explicit TrayMenu(QWidget* parent = nullptr, Strip strip = Strip::Shown);

    // Items carry their Tag and Checked mark as menu_item.h keeps them (menuTag, menuChecked).

    struct ItemLook {
        QFont font;
        int cell = -1;  // picture cell 0 to 3, or -1 for none
    };
    // The picture cell an item of this Tag shows, or -1 for none (also for the menu handed to
    // bus hosts, which needs no drawn menu).
    static int pictureCell(int tag);
    // The font and picture an item is drawn with.
    ItemLook itemLook(const QAction* item) const;
    // Paints the margin strip: the gradient and the product name written upwards.
    void paintMargin(QPainter& painter, const QRect& rect) const;

    // The default margin painter: a top-to-bottom gradient between two colours.
    static void fillGradient(QPainter& painter, const QRect& rect, QColor top, QColor bottom);

    // The strip's rectangle in the menu's coordinates (empty without one).
    QRect marginRect() const;
    // The menu as it would be shown, for tests and screenshots.
    QImage renderToImage();

    // The size of an item: the menu's own width for its caption, and one pixel taller than the
    // style makes it (used by the style).
    QSize itemSize(const QStyleOptionMenuItem& item, QSize styleSize) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    // A submenu opened to the left of the menu it belongs to goes clear of that menu's strip.
    void showEvent(QShowEvent* event) override;

  private:
    void drawItem(QPainter& painter, QAction* action, const QRect& rect);
    // The fonts cost the start more than anything: a submenu made at start-up loads them only
    // when first shown.
    void useItemFont();

    Strip strip_;
    bool fontSet_ = false;
};

}  // namespace kelvari
