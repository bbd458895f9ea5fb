#include "win32/tray_menu.h"

#include <algorithm>

#include "win32/text.h"

namespace kelvari::win32 {
namespace {

constexpr int kTextGap = 4;    // between the picture column and the caption
constexpr int kRightPad = 14;  // after the caption
constexpr COLORREF kPressedFace = RGB(0x8A, 0x8A, 0x8A);
constexpr COLORREF kPressedShadow = RGB(0x40, 0x40, 0x40);
constexpr COLORREF kPressedLight = RGB(0xF4, 0xF4, 0xF4);

HFONT makeFont(const wchar_t* face, int cellHeight, bool bold, int escapement = 0) {
    return CreateFontW(cellHeight, 0, escapement, escapement, bold ? FW_BOLD : FW_NORMAL, FALSE,
                       FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

void fill(HDC dc, RECT r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

int textLeft() { return 2 + std::max(TrayMenu::kMinTextOffset, TrayMenu::kPictureBox) + kTextGap; }

}  // namespace

TrayMenu::TrayMenu() = default;

TrayMenu::~TrayMenu() {
    for (HFONT f : {font_, boldFont_, marginFont_})
        if (f) DeleteObject(f);
}

void TrayMenu::make() {
    // Made on the first right click: a program nobody right-clicks never needs them.
    if (font_) return;
    cells_ = Picture(kMenuCellsPicture);
    font_ = makeFont(L"MS Sans Serif", 13, false);
    boldFont_ = makeFont(L"MS Sans Serif", 13, true);
    // Arial bold with a 15-pixel cell, turned to read upwards.
    marginFont_ = makeFont(L"Arial", 15, true, 900);
    // A real bold cut draws wider than the regular one.
    HDC dc = GetDC(nullptr);
    SIZE regular{}, bold{};
    HGDIOBJ old = SelectObject(dc, font_);
    GetTextExtentPoint32W(dc, L"Properties", 10, &regular);
    SelectObject(dc, boldFont_);
    GetTextExtentPoint32W(dc, L"Properties", 10, &bold);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    boldDrawn_ = bold.cx > regular.cx;
}

void TrayMenu::showStationItem(int slot, const std::string& caption, bool visible) {
    if (!StationTable::isSlot(slot)) return;
    captions_[size_t(slot - 1)] = caption;
    visible_[size_t(slot - 1)] = visible;
}

void TrayMenu::markStationItem(int slot) { markedSlot_ = StationTable::isSlot(slot) ? slot : 0; }

UINT TrayMenu::popUp(HWND owner, POINT at) {
    make();
    items_.clear();
    for (int slot = 1; slot <= StationTable::kSlots; ++slot) {
        if (!visible_[size_t(slot - 1)]) continue;
        Item item;
        item.command = kFirstStation + UINT(slot - 1);
        // Shown as typed: no mnemonic, a tab as white space.
        std::wstring caption = widen(captions_[size_t(slot - 1)]);
        std::replace(caption.begin(), caption.end(), L'\t', L' ');
        item.caption = caption;
        item.cell = slot == markedSlot_ ? 1 : -1;
        items_.push_back(item);
    }
    items_.push_back(Item{});
    items_.push_back(Item{kMute, L"&Mute", 3, muted_});
    items_.push_back(Item{kProperties, L"P&roperties...", 2, false, true});
    items_.push_back(Item{});
    items_.push_back(Item{kExit, L"E&xit", 0});

    menu_ = CreatePopupMenu();
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        const UINT flags = MF_OWNERDRAW | (item.command == kNone ? MF_SEPARATOR : 0);
        AppendMenuW(menu_, flags, item.command, reinterpret_cast<LPCWSTR>(i));
    }
    SetMenuDefaultItem(menu_, kProperties, FALSE);
    // The heights, for the strip that runs the whole menu down.
    totalHeight_ = 0;
    for (Item& item : items_) {
        MEASUREITEMSTRUCT m{};
        m.CtlType = ODT_MENU;
        m.itemData = ULONG_PTR(&item - items_.data());
        measure(m);
        item.top = totalHeight_;
        totalHeight_ += item.height;
    }

    // The menu closes when the user clicks elsewhere only while its owner is in front.
    SetForegroundWindow(owner);
    const UINT chosen = UINT(TrackPopupMenu(menu_, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                            at.x, at.y, 0, owner, nullptr));
    PostMessageW(owner, WM_NULL, 0, 0);
    DestroyMenu(menu_);
    menu_ = nullptr;
    return chosen;
}

bool TrayMenu::measure(MEASUREITEMSTRUCT& m) {
    if (m.CtlType != ODT_MENU || m.itemData >= items_.size()) return false;
    Item& item = items_[m.itemData];
    if (item.command == kNone) {
        item.height = 9 + 1;
        m.itemWidth = 0;
        m.itemHeight = UINT(item.height);
        return true;
    }
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, item.isDefault ? boldFont_ : font_);
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, item.caption.c_str(), int(item.caption.size()), &r,
              DT_CALCRECT | DT_SINGLELINE | (item.command < kMute ? DT_NOPREFIX : 0));
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // The menu's own height for a line, then one pixel more.
    const int lineHeight = std::max(int(r.bottom - r.top) + 6, kPictureBox + 4);
    item.height = lineHeight + 1;
    m.itemWidth = UINT(kLeftMargin + textLeft() + (r.right - r.left) + kRightPad);
    m.itemHeight = UINT(item.height);
    return true;
}

void TrayMenu::paintMargin(HDC dc, const Item& item, const RECT& itemRect) {
    const int menuTop = itemRect.top - item.top;
    RECT strip{itemRect.left, itemRect.top, itemRect.left + kLeftMargin, itemRect.bottom};
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, strip.left, strip.top, strip.right, strip.bottom);
    // Top to bottom from 0xA47308 (blue-green-red: red 8, green 115, blue 164) to grey 128,
    // over the whole menu.
    TRIVERTEX ends[2] = {
        {strip.left, menuTop, 8 << 8, 115 << 8, 164 << 8, 0},
        {strip.right, menuTop + totalHeight_, 128 << 8, 128 << 8, 128 << 8, 0},
    };
    GRADIENT_RECT span{0, 1};
    GradientFill(dc, ends, 2, &span, 1, GRADIENT_FILL_RECT_V);
    SelectObject(dc, marginFont_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    TextOutW(dc, strip.left + 1, menuTop + totalHeight_ - 5, L"Kelvari", 7);
    RestoreDC(dc, saved);
}

bool TrayMenu::draw(const DRAWITEMSTRUCT& d) {
    if (d.CtlType != ODT_MENU || d.itemData >= items_.size()) return false;
    const Item& item = items_[d.itemData];
    HDC dc = d.hDC;
    RECT r = d.rcItem;
    paintMargin(dc, item, r);
    r.left += kLeftMargin;
    const bool selected = (d.itemState & ODS_SELECTED) && item.command != kNone;
    fill(dc, r, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    if (item.command == kNone) {
        const int y = r.top + (r.bottom - r.top) / 2 - 1;
        RECT dark{r.left + 1, y, r.right - 1, y + 1}, light{r.left + 1, y + 1, r.right - 1, y + 2};
        fill(dc, dark, GetSysColor(COLOR_3DSHADOW));
        fill(dc, light, GetSysColor(COLOR_3DHILIGHT));
        return true;
    }
    // A checked item's picture pressed in: shadow along the top and left, light along the
    // bottom and right, the picture one pixel in.
    const RECT box{r.left + 2, r.top + (r.bottom - r.top - kPictureBox) / 2,
                   r.left + 2 + kPictureBox,
                   r.top + (r.bottom - r.top - kPictureBox) / 2 + kPictureBox};
    if (item.checked && item.cell >= 0) {
        fill(dc, box, kPressedLight);
        fill(dc, RECT{box.left, box.top, box.right - 1, box.bottom - 1}, kPressedShadow);
        fill(dc, RECT{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, kPressedFace);
    }
    if (item.cell >= 0) {
        const int shift = item.checked ? 1 : 0;
        cells_.draw(dc, box.left + 2 + shift, box.top + 2 + shift, item.cell * kMenuCellPixels, 0,
                    kMenuCellPixels, kMenuCellPixels);
    }
    HGDIOBJ old = SelectObject(dc, item.isDefault ? boldFont_ : font_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    RECT text{r.left + textLeft(), r.top, r.right - kRightPad / 2, r.bottom};
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
    if (item.command < kMute) format |= DT_NOPREFIX;
    if (d.itemState & ODS_NOACCEL) format |= DT_HIDEPREFIX;
    DrawTextW(dc, item.caption.c_str(), int(item.caption.size()), &text, format);
    if (item.isDefault && !boldDrawn_) {
        // A face without a bold cut (a bitmap font's stand-in): bold drawn as GDI would
        // simulate it, the caption once more a pixel to the right.
        OffsetRect(&text, 1, 0);
        DrawTextW(dc, item.caption.c_str(), int(item.caption.size()), &text, format);
    }
    SelectObject(dc, old);
    return true;
}

}  // namespace kelvari::win32
