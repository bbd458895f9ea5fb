#include "app/tray/tray_menu.h"

#include <QAction>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <QProxyStyle>
#include <QShowEvent>
#include <QStyleOptionMenuItem>

#include "app/widgets/artwork.h"
#include "app/widgets/ui_fonts.h"

namespace kelvari {

namespace {

constexpr int kTextGap = 4;    // between the picture column and the caption
constexpr int kRightPad = 14;  // after the caption
constexpr int kShortcutGap = 16;

// The item font: "MS Sans Serif" with a cell 13 pixels high.
QFont itemFont() { return fontWithCellHeight("MS Sans Serif", 13); }

// Gives every menu item the size the menu wants: the style's height, our width, then the
// measure hook.
class TrayMenuStyle : public QProxyStyle {
  public:
    explicit TrayMenuStyle(const TrayMenu* menu) : menu_(menu) {}

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const QSize base = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type != CT_MenuItem) return base;
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        return item ? menu_->itemSize(*item, base) : base;
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        // Room for the frame paintEvent draws.
        if (metric == PM_MenuPanelWidth) return TrayMenu::kFrameWidth;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

  private:
    const TrayMenu* menu_;
};

// A caption as drawn with its mnemonics: "&&" shows one ampersand, a lone "&" nothing.
QString shownText(const QString& caption) {
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            if (i + 1 >= caption.size() || caption[i + 1] != QLatin1Char('&')) continue;
            ++i;
        }
        shown += caption[i];
    }
    return shown;
}

int textLeft() { return 2 + std::max(TrayMenu::kMinTextOffset, TrayMenu::kPictureBox) + kTextGap; }

}  // namespace

TrayMenu::TrayMenu(QWidget* parent, Strip strip) : QMenu(parent), strip_(strip) {
    auto* style = new TrayMenuStyle(this);
    style->setParent(this);
    setStyle(style);
    if (strip_ == Strip::Shown)
        useItemFont();
    else
        connect(this, &QMenu::aboutToShow, this, &TrayMenu::useItemFont);
    setContentsMargins(strip_ == Strip::Shown ? kLeftMargin : 0, 0, 0, 0);
    setSeparatorsCollapsible(false);
}

void TrayMenu::useItemFont() {
    if (fontSet_) return;
    fontSet_ = true;
    setFont(itemFont());
}

int TrayMenu::pictureCell(int tag) {
    switch (tag) {
        case TagExit:
            return 0;
        case TagProperties:
            return 2;
        case TagMute:
            return 3;
        case TagCurrentStation:
            return 1;
        default:
            return -1;
    }
}

TrayMenu::ItemLook TrayMenu::itemLook(const QAction* item) const {
    ItemLook look;
    look.font = itemFont();
    look.cell = pictureCell(menuTag(item));
    // A choice among others (the Sleep times): the check mark, pressed on the one chosen.
    if (look.cell < 0 && item->isCheckable()) look.cell = 1;
    return look;
}

void TrayMenu::fillGradient(QPainter& painter, const QRect& rect, QColor top, QColor bottom) {
    QLinearGradient gradient(0, rect.top(), 0, rect.top() + rect.height());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(rect, gradient);
}

void TrayMenu::paintMargin(QPainter& painter, const QRect& rect) const {
    // Arial bold with a 15-pixel cell, white, turned to read upwards.
    const QFont font = fontWithCellHeight("Arial", 15, true);
    // 0xA47308 is blue-green-red: red 8, green 115, blue 164.
    fillGradient(painter, rect, QColor(8, 115, 164), QColor(128, 128, 128));
    painter.save();
    painter.setClipRect(rect);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The reference point is the top-left of the text cell: left + 1, five pixels above the
    // strip's (exclusive) bottom; the cell's top faces left once turned.
    painter.translate(rect.left() + 1, rect.top() + rect.height() - 5);
    painter.rotate(-90);
    painter.drawText(QPointF(0, QFontMetrics(font).ascent()), "Kelvari");
    painter.restore();
}

QSize TrayMenu::itemSize(const QStyleOptionMenuItem& item, QSize styleSize) const {
    int width = styleSize.width();
    int height = styleSize.height();
    if (item.menuItemType != QStyleOptionMenuItem::Separator) {
        QFont font = item.font;
        if (item.menuItemType == QStyleOptionMenuItem::DefaultItem) font.setBold(true);
        const QFontMetrics metrics(font);
        const qsizetype tab = item.text.indexOf('\t');
        const QString caption = tab < 0 ? item.text : item.text.left(tab);
        width = textLeft() + metrics.horizontalAdvance(shownText(caption)) + kRightPad;
        if (tab >= 0) width += kShortcutGap + metrics.horizontalAdvance(item.text.mid(tab + 1));
    }
    return {width, height + 1};
}

QRect TrayMenu::marginRect() const {
    const int frame = style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, this);
    if (strip_ == Strip::None) return {};
    return QRect(frame, frame, kLeftMargin, height() - 2 * frame);
}

QImage TrayMenu::renderToImage() {
    useItemFont();
    ensurePolished();
    resize(sizeHint());
    QImage image(size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    render(&image);
    return image;
}

void TrayMenu::showEvent(QShowEvent* event) {
    QMenu::showEvent(event);
    if (strip_ != Strip::None) return;
    // Qt lines a submenu that has no room on the right up with its item's left edge, which is
    // right of the strip: it would cover the strip.
    for (QObject* shown : menuAction()->associatedObjects()) {
        auto* owner = qobject_cast<QMenu*>(shown);
        if (!owner || owner == this || !owner->isVisible()) continue;
        const QRect menu = owner->geometry();
        if (x() < menu.left() && x() + width() > menu.left()) move(menu.left() - width(), y());
    }
}

void TrayMenu::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    const int frame = style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, this);
    // A dark line all round, so the menu's edge shows on a light desktop as on a dark one.
    // (Filled, not stroked: a line at a whole coordinate spills over at a pixel ratio of 2.)
    painter.fillRect(rect(), QColor(kFrameColour));
    painter.fillRect(rect().adjusted(frame, frame, -frame, -frame), palette().window());
    if (strip_ == Strip::Shown) paintMargin(painter, marginRect());
    for (QAction* action : actions()) {
        const QRect r = actionGeometry(action);
        if (!action->isVisible() || r.isEmpty() || !event->region().intersects(r)) continue;
        drawItem(painter, action, r);
    }
}

void TrayMenu::drawItem(QPainter& painter, QAction* action, const QRect& rect) {
    QStyleOptionMenuItem option;
    initStyleOption(&option, action);
    if (action->isSeparator()) {
        const int y = rect.top() + rect.height() / 2 - 1;
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(rect.left() + 1, y, rect.right() - 1, y);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(rect.left() + 1, y + 1, rect.right() - 1, y + 1);
        return;
    }
    const ItemLook look = itemLook(action);
    const bool selected = option.state & QStyle::State_Selected;
    const bool enabled = action->isEnabled();
    if (selected) painter.fillRect(rect, palette().brush(QPalette::Highlight));

    // Pressed in as plainly as the window's Stereo and Mono buttons: a dark face, shadow along
    // the top and left, light along the bottom and right, picture one pixel in.
    const QRect box(rect.left() + 2, rect.top() + (rect.height() - kPictureBox) / 2, kPictureBox,
                    kPictureBox);
    const bool pressed = action->isCheckable() ? action->isChecked() : menuChecked(action);
    if (pressed && (look.cell >= 0 || menuTag(action) == TagRecord)) {
        painter.fillRect(box, QColor(kPressedLight));
        painter.fillRect(box.adjusted(0, 0, -1, -1), QColor(kPressedShadow));
        painter.fillRect(box.adjusted(1, 1, -1, -1), QColor(kPressedFace));
    }
    if (menuTag(action) == TagRecord) {
        // A red dot, pressed in like the others while recording.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QColor(0x80, 0, 0));
        painter.setBrush(QColor(0xE0, 0x10, 0x10));
        const QPointF centre = QRectF(box).center() + (pressed ? QPointF(1, 1) : QPointF());
        painter.drawEllipse(centre, 3.5, 3.5);
        painter.restore();
    }
    if (look.cell >= 0 && (pressed || !action->isCheckable())) {
        const QImage picture = artwork::menuCell(look.cell, devicePixelRatioF());
        const QPoint at = box.topLeft() + QPoint(2, 2) + (pressed ? QPoint(1, 1) : QPoint());
        painter.drawImage(at, picture);
    }

    QFont font = look.font;
    if (action == defaultAction()) font.setBold(true);
    painter.setFont(font);
    const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
    painter.setPen(palette().color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect textRect = rect.adjusted(textLeft(), 0, -kRightPad / 2, 0);
    const qsizetype tab = option.text.indexOf('\t');
    const QString caption = tab < 0 ? option.text : option.text.left(tab);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, caption);
    if (tab >= 0)
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignRight, option.text.mid(tab + 1));
    if (action->menu()) {
        // The submenu's arrow, at the right.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(
            palette().color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const qreal x = rect.right() - 8, y = rect.center().y() + 0.5;
        painter.drawPolygon(QPolygonF({QPointF(x, y - 4), QPointF(x + 4, y), QPointF(x, y + 4)}));
        painter.restore();
    }
}

}  // namespace kelvari
