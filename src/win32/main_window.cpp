/*
 * Shows the receiver's window with its three panels and the tray icon, and passes clicks, timer
 * ticks and menu choices to the attached receiver. The window exists from the constructor on, but
 * its pictures and controls are made by build at the first showWindow; until then shown_ and the
 * position fields keep what the receiver has set. Messages come in through windowProc and
 * panelProc, which find the object in the window's user data. Work that has to wait for a handler
 * to return, or that comes from another thread, is posted to the window and runs from handle.
 */
#include "win32/main_window.h"

#include <shellapi.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/radio_state.h"
#include "core/receiver/receiver.h"
#include "core/tuning.h"
#include "drivers/card_family.h"
#include "platform/project_info.h"
#include "win32/text.h"

namespace kelvari::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"KelvariWindow";
constexpr wchar_t kPanelClass[] = L"KelvariPanel";
constexpr COLORREF kBodyGrey = RGB(0xBD, 0xBD, 0xBD);
constexpr int kWidth = 355, kHeight = 388;
constexpr UINT_PTR kTrayTick = 1, kScanTick = 2;
constexpr UINT kRunLater = WM_APP + 2;
constexpr UINT kChoiceFocusLeft = WM_APP + 3;
constexpr UINT kShowError = WM_APP + 4;
constexpr UINT kPosted = WM_APP + 5;

// Where things stand on the window.
// The close picture a few pixels in from the outline; the panel pictures' bottoms on one line.
constexpr RECT kClosePlace{333, 109, 333 + 13, 109 + 17};
constexpr RECT kAboutPlace{117, 345, 117 + 40, 345 + 23};
constexpr RECT kConfigurationPlace{157, 349, 157 + 85, 349 + 19};
constexpr RECT kBroadcastingPlace{244, 338, 244 + 79, 338 + 30};
constexpr RECT kVersionPlace{79, 79, 79 + 46, 79 + 18};

// The ids come back in WM_COMMAND and command sorts them by range. Card buttons take 1000 plus
// their index and port buttons 1100 to 1105, so the card buttons have room for 100 before they
// would run into the ports. The list that can replace the card buttons has 999, just below their
// range.
enum ControlId : int {
    kCardItem = 1000,  // + index
    kCardList = 999,
    kPortItem = 1100,
    kOnExitItem = 1200,
    kTuneOnStartup = 1300,
    kFrequencyInNames,
    kAnimateTray,
    kVolumeBar,
    kVolumeSlider,
    kSlotBox,
    kSlotArrows,
    kNameBox,
    kFrequencyBox,
    kStereo,
    kMono,
    kDialBar,
    kDialSlider,
    kScanDown,
    kScanUp,
    kSave,
    kDelete,
    kHomePageLink,
    kMailLink,
};

int widthOf(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    return r.right - r.left;
}

// PtInRect leaves out the right and bottom edges: the close picture's place, 13 wide from 333,
// takes x 333 to 345.
bool inside(const RECT& r, POINT p) { return PtInRect(&r, p) != FALSE; }

// A radio or check mark and the space before its caption.
int markWidth() { return GetSystemMetrics(SM_CXMENUCHECK) + 6; }

// A positive height asks for the whole cell, with the space above the letters, and not for the
// letters alone. The caller owns the font: it must be kept in a member that the destructor
// deletes.
HFONT makeFont(const wchar_t* face, int cellHeight, bool bold, bool underline = false,
               BYTE charset = DEFAULT_CHARSET) {
    return CreateFontW(cellHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, underline, FALSE,
                       charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, face);
}

bool checked(HWND control) { return SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void check(HWND control, bool on) {
    SendMessageW(control, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The index of the checked item, -1 for none.
template <class Items>
int checkedIndex(const Items& items) {
    for (size_t i = 0; i < std::size(items); ++i)
        if (checked(items[i])) return int(i);
    return -1;
}
// A negative index checks none; one past the end checks the last, as the choice shows it.
template <class Items>
void checkIndex(const Items& items, int index) {
    const int count = int(std::size(items));
    // With 6 items an index of 9 checks item 5; an index of -1 matches none in the loop, so all of
    // them are unchecked.
    if (index >= count) index = count - 1;
    for (int i = 0; i < count; ++i) check(items[size_t(i)], i == index);
}

}  // namespace

// Makes the window hidden and without controls. The order matters: the classes are registered
// before a window uses them, and the tray icon comes last because it needs the window's handle.
MainWindow::MainWindow(HINSTANCE instance)
    : instance_(instance), greyBrush_(CreateSolidBrush(kBodyGrey)) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance_;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(kProgramIcon));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kWindowClass;
    RegisterClassW(&wc);
    WNDCLASSW pc{};
    pc.lpfnWndProc = panelProc;
    pc.hInstance = instance_;
    pc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    pc.hbrBackground = greyBrush_;
    pc.lpszClassName = kPanelClass;
    RegisterClassW(&pc);

    // The full screen stands in if the work area cannot be had, since the call then leaves the
    // rectangle as it is.
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Centred in the work area, which need not start at 0: an area from 0 to 1920 puts the window
    // at (1920 - 355) / 2 = 782.
    const int x = work.left + (work.right - work.left - kWidth) / 2;
    const int y = work.top + (work.bottom - work.top - kHeight) / 2;
    // No taskbar button: the tray icon is the program's face.
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, widen(kWindowCaption).c_str(),
                              WS_POPUP | WS_CLIPCHILDREN, x, y, kWidth, kHeight, nullptr, nullptr,
                              instance_, this);

    // The icon exists before attach has been called, so its handlers test receiver_ first.
    tray_ = std::make_unique<TrayIcon>(
        window_,
        [this] {
            if (receiver_) receiver_->toggleMute();
        },
        [this] { trayMenuRequested(); });
}

// The tray icon goes first, while the window it was made with still exists. The fonts follow the
// window, because its controls go with it and use them until then. The three fixed fonts are null
// when the window was never shown, as build makes them.
MainWindow::~MainWindow() {
    tray_.reset();
    if (window_) DestroyWindow(window_);
    for (HFONT f : {panelFont_, versionFont_, linkFont_})
        if (f) DeleteObject(f);
    for (HFONT f : smallerFonts_) DeleteObject(f);
    DeleteObject(greyBrush_);
}

void MainWindow::build() {
    // A program that stays in the tray never needs the window's pictures, fonts or controls:
    // they are made when it is first shown. Until then the window keeps what they would show.
    background_ = Picture(kBackgroundPicture);
    about_ = Picture(kAboutPicture);
    configuration_ = Picture(kConfigurationPicture);
    broadcasting_ = Picture(kBroadcastingPicture);
    close_ = Picture(kClosePicture);
    closeDown_ = Picture(kClosePressedPicture);
    // "Arial" 14 in the Cyrillic set (the editor's sign No.), the version in bold Arial 18.
    panelFont_ = makeFont(L"Arial", 14, false, false, RUSSIAN_CHARSET);
    versionFont_ = makeFont(L"Arial", 18, true);
    linkFont_ = makeFont(L"Arial", 14, false, true);
    // Cut to the background's pixels that are not black, as the Linux window is.
    SetWindowRgn(window_, background_.outline(), FALSE);
    // The builders make the panels hidden and need the fonts from above, both to measure captions
    // and to set them. showPanel then shows one panel, so it can come only after all of them are
    // made.
    buildInformation();
    buildProperties();
    buildEditor();
    showPanel(panel_);
    // What the controls would have shown, set before they report anything.
    setWindowText(systemLine_, shown_.systemLine);
    // Set before showProperties, which fills the controls when this is true and would otherwise
    // just store its argument in shown_ again.
    built_ = true;
    showProperties(shown_.properties);
    // The positions were clamped when they were stored, so they go straight to the scroll bars.
    // setVolume, setDial and setSlot would return at once here, as the value equals the field, and
    // leave the bars at their starting place.
    SetScrollPos(volumeSlider_, SB_CTL, volume_, FALSE);
    SetScrollPos(dialSlider_, SB_CTL, dial_, FALSE);
    SetScrollPos(slotArrows_, SB_CTL, slot_, FALSE);
    setWindowText(slotBox_, std::to_string(slot_));
    setWindowText(nameBox_, shown_.nameBox);
    setWindowText(frequencyBox_, shown_.frequency);
    showStereo(shown_.stereo);
    setScanButtonsEnabled(shown_.scanButtonsEnabled);
}

void MainWindow::attach(Receiver& receiver) {
    receiver_ = &receiver;
    // Both ticks run from the moment the controls exist, before the start-up sequence.
    SetTimer(window_, kTrayTick, 10, nullptr);
    SetTimer(window_, kScanTick, 700, nullptr);
    // Lets stopTicks end both timers once and return early when it is called again.
    ticking_ = true;
}

void MainWindow::showTrayIcon() {
    iconWanted_ = true;
    // No notification area yet: the window stands in until the taskbar comes.
    if (!tray_->show()) showWindow();
}

// ---- Building ----

HWND MainWindow::makePanel(int x, int y, int w, int h) {
    // WS_EX_CONTROLPARENT lets the Tab key, handled by IsDialogMessageW in the message loop, step
    // into the panel's own controls. The object is handed over as the creation parameter, which
    // panelProc stores. The panel starts without WS_VISIBLE; showPanel decides which one is seen.
    HWND panel = CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, L"", WS_CHILD | WS_CLIPSIBLINGS,
                                 x, y, w, h, window_, nullptr, instance_, this);
    return panel;
}

// Measures in pixels with the given font, or with panelFont_ when font is null. The old font is
// selected back before the device context is released, so that the measured font is not left
// selected and can be deleted later.
int MainWindow::textWidth(HWND parent, const wchar_t* text, HFONT font) const {
    HDC dc = GetDC(parent);
    HGDIOBJ old = SelectObject(dc, font ? font : panelFont_);
    SIZE size{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    SelectObject(dc, old);
    ReleaseDC(parent, dc);
    return size.cx;
}

HWND MainWindow::label(HWND parent, const wchar_t* text, int x, int y, int w, int h) {
    // A width of 0 asks for the caption's own width and one pixel more: a text of 60 pixels gets a
    // label of 61. It is measured in panelFont_, the font that is set below.
    if (w == 0) w = textWidth(parent, text) + 1;
    HWND made = CreateWindowExW(0, L"STATIC", text, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                                x, y, w, h, parent, nullptr, instance_, nullptr);
    SendMessageW(made, WM_SETFONT, WPARAM(panelFont_), FALSE);
    return made;
}

HWND MainWindow::button(HWND parent, const wchar_t* text, DWORD style, int x, int y, int w, int h,
                        int id) {
    // For a child window the menu argument holds its id. The group boxes pass -1, which comes back
    // in the 16 bits of WM_COMMAND as 65535 and matches no case in command.
    HWND made = CreateWindowExW(0, L"BUTTON", text, WS_CHILD | WS_VISIBLE | style, x, y, w, h,
                                parent, HMENU(INT_PTR(id)), instance_, nullptr);
    SendMessageW(made, WM_SETFONT, WPARAM(panelFont_), FALSE);
    return made;
}

void MainWindow::buildInformation() {
    information_ = makePanel(40, 128, 281, 161);
    // The stand-in fonts may draw wider than the Windows ones: the line starts after its
    // caption, and the captions end just before their links.
    const int lineLeft = std::max(56, widthOf(label(information_, L"Running on ", 0, 8)));
    // The line gets what is left of the panel's 281 pixels: after a caption of 64 it starts at 64
    // and is 217 wide, after one of 50 it starts at 56 and is 225 wide.
    systemLine_ = label(information_, L"", lineLeft, 8, 281 - lineLeft, 32);
    const std::wstring home = widen(kHomePage), mail = widen(kMailAddress);
    // SS_NOTIFY makes a static control report its clicks; without it neither of the two links
    // would reach command.
    homePageLink_ = CreateWindowExW(
        0, L"STATIC", home.c_str(), WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_NOPREFIX, 153, 57, 128,
        14, information_, HMENU(INT_PTR(kHomePageLink)), instance_, nullptr);
    mailLink_ = CreateWindowExW(0, L"STATIC", mail.c_str(),
                                WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_NOPREFIX, 182, 72, 99, 14,
                                information_, HMENU(INT_PTR(kMailLink)), instance_, nullptr);
    HWND homeCaption = label(information_, L"HomePage:", 94, 58);
    // The caption moves left only when it is too wide for its gap. A width of 50 gives 101 and
    // keeps 94; a width of 62 gives 153 - 2 - 62 = 89, which ends two pixels before the link.
    SetWindowPos(homeCaption, nullptr, std::min(94, 153 - 2 - widthOf(homeCaption)), 58, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    HWND mailCaption = label(information_, L"email:", 152, 72);
    SetWindowPos(mailCaption, nullptr, std::min(152, 182 - 2 - widthOf(mailCaption)), 72, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    for (HWND link : {homePageLink_, mailLink_})
        SendMessageW(link, WM_SETFONT, WPARAM(linkFont_), FALSE);
    // No line for an address the project does not have yet.
    if (!kHomePageShown)
        for (HWND line : {homeCaption, homePageLink_}) ShowWindow(line, SW_HIDE);
    if (!kMailAddressShown)
        for (HWND line : {mailCaption, mailLink_}) ShowWindow(line, SW_HIDE);
}

void MainWindow::buildProperties() {
    properties_ = makePanel(47, 118, 276, 187);
    HWND p = properties_;
    button(p, L"FM Card: ", BS_GROUPBOX, 0, 0, 273, 65, -1);
    buildCardChoice(p);
    button(p, L"FM Port: ", BS_GROUPBOX, 0, 72, 129, 49, -1);
    const wchar_t* const ports[] = {L"20C", L"20F", L"30C", L"30F", L"350", L"358"};
    // Two rows of three: item 4, "350", is in column 1 of row 1, at x 46 and y 102. WS_GROUP on
    // the first one starts the group in which the buttons uncheck each other, and BS_NOTIFY makes
    // them report the loss of focus that command waits for.
    for (int i = 0; i < 6; ++i) {
        const int column = i % 3, row = i / 3;
        portItems_[size_t(i)] = button(
            p, ports[i], BS_AUTORADIOBUTTON | BS_NOTIFY | (i == 0 ? WS_GROUP | WS_TABSTOP : 0),
            6 + column * 40, 87 + row * 15, 40, 14, kPortItem + i);
    }
    // WS_GROUP here ends the group of port buttons, so the controls that follow are not part of
    // it.
    button(p, L"Radio Volume: ", BS_GROUPBOX | WS_GROUP, 136, 72, 137, 49, -1);
    label(p, L"Min", 142, 86);
    // Ends 6 pixels inside the box: 136 + 137 - 6 - 22 = 245, and 245 + 22 = 267 of 273.
    label(p, L"Max", 136 + 137 - 6 - 22, 86, 22);
    volumeBar_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 166, 90,
                                 77, 6, p, HMENU(INT_PTR(kVolumeBar)), instance_, nullptr);
    volumeSlider_ =
        CreateWindowExW(0, L"SCROLLBAR", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | SBS_HORZ, 142,
                        102, 125, 15, p, HMENU(INT_PTR(kVolumeSlider)), instance_, nullptr);
    SetScrollRange(volumeSlider_, SB_CTL, 0, kVolumePositions, FALSE);

    button(p, L"Misc. options ", BS_GROUPBOX | WS_GROUP, 0, 128, 169, 59, -1);
    frequencyInNames_ = button(p, L"Frequency in names", BS_AUTOCHECKBOX | WS_TABSTOP, 3, 142, 164,
                               14, kFrequencyInNames);
    animateTray_ = button(p, L"Animate tray icon", BS_AUTOCHECKBOX | WS_TABSTOP, 3, 156, 164, 14,
                          kAnimateTray);
    tuneOnStartup_ = button(p, L"Tune last stantion at startup", BS_AUTOCHECKBOX | WS_TABSTOP, 3,
                            170, 164, 14, kTuneOnStartup);
    for (HWND c : {tuneOnStartup_, frequencyInNames_, animateTray_}) check(c, true);
    // The captions are read back from the buttons, so the buttons have to exist with their text by
    // now.
    fitCaptions({frequencyInNames_, animateTray_, tuneOnStartup_}, 164);

    button(p, L"On exit: ", BS_GROUPBOX | WS_GROUP, 176, 128, 97, 59, -1);
    onExitItems_[0] = button(p, L"Mute Radio", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 184, 146,
                             86, 14, kOnExitItem);
    onExitItems_[1] =
        button(p, L"Current state", BS_AUTORADIOBUTTON, 184, 164, 86, 14, kOnExitItem + 1);
    fitCaptions({onExitItems_[0], onExitItems_[1]}, 86);
    // Starting choices: the first card offered, port "358" and "Current state". build puts the
    // values kept in shown_ over them before the window is seen.
    showCardIndex(0);
    checkIndex(portItems_, 5);
    checkIndex(onExitItems_, 1);
}

void MainWindow::buildCardChoice(HWND p) {
    const auto families = offeredFamilies();
    // Row by row, kCardChoiceColumns to a row. A column is as wide as its longest caption needs,
    // the room left shared out; all the captions take one font.
    constexpr int columns = kCardChoiceColumns, left = 8, room = 264;
    std::array<int, columns> widths{};
    int used = 0;
    // Besides its answer this leaves widths and used filled for the font it was last asked about,
    // and the placing below relies on them. fittingFont returns the font it tried last, so the
    // measures belong to the font that is used. A column is as wide as its widest caption with the
    // mark.
    const auto fits = [&](HFONT font) {
        widths.fill(0);
        for (size_t i = 0; i < families.size(); ++i) {
            int& w = widths[i % columns];
            w = std::max(w, markWidth() + textWidth(p, widen(families[i].caption).c_str(), font));
        }
        used = 0;
        for (int w : widths) used += w;
        return used <= room;
    };
    const HFONT font = fittingFont(fits);
    if (cardChoiceIsList(families.size()) || !fits(font)) {
        // More families than the box holds as buttons: a drop-down list of them, any number.
        cardList_ = CreateWindowExW(
            0, L"COMBOBOX", L"",
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_GROUP | CBS_DROPDOWNLIST, 8, 26,
            257, 240, p, HMENU(INT_PTR(kCardList)), instance_, nullptr);
        SendMessageW(cardList_, WM_SETFONT, WPARAM(panelFont_), FALSE);
        for (const CardFamily& f : families)
            SendMessageW(cardList_, CB_ADDSTRING, 0, LPARAM(widen(f.caption).c_str()));
        // cardItems_ stays empty and cardList_ is set. That is how cardIndexShown, showCardIndex
        // and the focus handling tell the list from the buttons.
        return;
    }
    // Were there 4 columns using 204 of the 264 pixels, each would get (264 - 204) / 4 = 15 more,
    // and the third would start at 8 plus the first two widths plus 30. What the division drops
    // stays free at the right.
    const int spare = (room - used) / columns;
    for (size_t i = 0; i < families.size(); ++i) {
        const size_t column = i % columns;
        int x = left;
        for (size_t c = 0; c < column; ++c) x += widths[c] + spare;
        HWND item =
            button(p, widen(families[i].caption).c_str(),
                   BS_AUTORADIOBUTTON | BS_NOTIFY | (i == 0 ? WS_GROUP | WS_TABSTOP : 0), x,
                   15 + int(i / columns) * 15, widths[column] + spare - 2, 14, kCardItem + int(i));
        SendMessageW(item, WM_SETFONT, WPARAM(font), FALSE);
        cardItems_.push_back(item);
    }
}

// Tries the panel font, then cells of 13, 12 and 11 pixels, and stops at the first that fits. If
// none does, the 11 pixel font comes back all the same, so a caller that must know asks fits
// again, as buildCardChoice does. Each font made here is kept in smallerFonts_ for the destructor,
// the ones that did not fit included.
HFONT MainWindow::fittingFont(const std::function<bool(HFONT)>& fits) {
    if (fits(panelFont_)) return panelFont_;
    HFONT font = panelFont_;
    for (int cell = 13; cell >= 11; --cell) {
        font = makeFont(L"Arial", cell, false, false, RUSSIAN_CHARSET);
        smallerFonts_.push_back(font);
        if (fits(font)) break;
    }
    return font;
}

// All the buttons get one font, the largest of the tried ones in which the longest caption fits
// beside its mark. With a check mark 15 wide, 21 pixels go to the mark and its space, and a button
// of 164 leaves 143 for the text. The list must not be empty, as the first button gives the
// parent.
void MainWindow::fitCaptions(std::initializer_list<HWND> buttons, int width) {
    HWND parent = GetParent(*buttons.begin());
    const HFONT font = fittingFont([&](HFONT f) {
        for (HWND b : buttons)
            if (markWidth() + textWidth(parent, widen(windowText(b)).c_str(), f) > width)
                return false;
        return true;
    });
    for (HWND b : buttons) SendMessageW(b, WM_SETFONT, WPARAM(font), FALSE);
}

// The answer is a place among the offered cards, not a card number; callers turn it into one with
// offeredCard. Both the list and the buttons give -1 when nothing is chosen.
int MainWindow::cardIndexShown() const {
    if (cardList_) return int(SendMessageW(cardList_, CB_GETCURSEL, 0, 0));
    return checkedIndex(cardItems_);
}

void MainWindow::showCardIndex(int index) {
    if (!cardList_) return checkIndex(cardItems_, index);
    const int count = int(SendMessageW(cardList_, CB_GETCOUNT, 0, 0));
    // The index is held to the last entry because the list would drop its selection for one past
    // the end: with 5 entries, 9 selects entry 4. A negative index clears the selection on
    // purpose.
    SendMessageW(cardList_, CB_SETCURSEL, WPARAM(index < 0 ? -1 : std::min(index, count - 1)), 0);
}

void MainWindow::buildEditor() {
    editor_ = makePanel(48, 119, 277, 192);
    HWND e = editor_;
    label(e, L"Stantion \u2116:", 0, 4);
    slotBox_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"1",
                               WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL, 72, 2, 30, 20,
                               e, HMENU(INT_PTR(kSlotBox)), instance_, nullptr);
    // The arrows: a vertical scroll bar of the slots, whose up arrow goes to the next slot (the
    // common controls' up-down would cost the start more than the rest of the window).
    slotArrows_ = CreateWindowExW(0, L"SCROLLBAR", L"", WS_CHILD | WS_VISIBLE | SBS_VERT, 102, 2,
                                  15, 20, e, HMENU(INT_PTR(kSlotArrows)), instance_, nullptr);
    // The bar runs over the slot numbers themselves, from 1, so slot_ can be set as its position
    // without conversion.
    SetScrollRange(slotArrows_, SB_CTL, 1, StationTable::kSlots, FALSE);
    SetScrollPos(slotArrows_, SB_CTL, 1, FALSE);
    label(e, L"Name:", 0, 28);
    nameBox_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 40, 26, 100, 20,
                               e, HMENU(INT_PTR(kNameBox)), instance_, nullptr);
    label(e, L"Frequency:", 0, 52);
    frequencyBox_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                    WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL, 66, 50,
                                    74, 20, e, HMENU(INT_PTR(kFrequencyBox)), instance_, nullptr);
    for (HWND box : {slotBox_, nameBox_, frequencyBox_})
        SendMessageW(box, WM_SETFONT, WPARAM(panelFont_), FALSE);
    // Pushed in while chosen; a click on the one down still runs its handler.
    stereoButton_ = button(e, L"Stereo", BS_PUSHLIKE | BS_RADIOBUTTON, 0, 76, 68, 22, kStereo);
    monoButton_ = button(e, L"Mono", BS_PUSHLIKE | BS_RADIOBUTTON, 72, 76, 68, 22, kMono);
    // These are not the automatic kind of radio button: a click reports to command but does not
    // move the mark. showStereo moves it, and has to set both buttons.
    check(stereoButton_, true);
    label(e, L"To change/add stantion:", 146, 4);
    label(e, L"1. Select \u2116 of stantion", 146, 20);
    label(e, L"2. Enter the name", 146, 36);
    label(e, L"3. Select frequency", 146, 52);
    label(e, L"4. Press Save button", 146, 68);
    label(e, L"To remove stantion press Delete button", 0, 104);
    label(e, L"FM Scale", 0, 124);
    label(e, L"Auto scan", 200, 124);
    dialBar_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 0, 142, 192,
                               8, e, HMENU(INT_PTR(kDialBar)), instance_, nullptr);
    dialSlider_ =
        CreateWindowExW(0, L"SCROLLBAR", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | SBS_HORZ, 0, 154,
                        192, 17, e, HMENU(INT_PTR(kDialSlider)), instance_, nullptr);
    // The range is in the dial's own units, so scrolled can pass the thumb's place on to setDial
    // as it is.
    SetScrollRange(dialSlider_, SB_CTL, kDialMin, kDialMax, FALSE);
    scanDown_ = button(e, L"<<", BS_PUSHBUTTON | WS_TABSTOP, 200, 146, 36, 24, kScanDown);
    scanUp_ = button(e, L">>", BS_PUSHBUTTON | WS_TABSTOP, 240, 146, 36, 24, kScanUp);
    // Save and Delete stand below the panel, on the window's background.
    editorButtons_ = makePanel(146, 317, 159, 27);
    saveButton_ = button(editorButtons_, L"&Save", BS_PUSHBUTTON | WS_TABSTOP, 0, 2, 75, 23, kSave);
    deleteButton_ =
        button(editorButtons_, L"&Delete", BS_PUSHBUTTON | WS_TABSTOP, 84, 2, 75, 23, kDelete);
}

void MainWindow::showPanel(Panel panel) {
    // Stored before the repaint is asked for, because paint leaves out the picture of the panel
    // that is open. The panels must have been built; before that there are no windows to show or
    // hide.
    panel_ = panel;
    ShowWindow(information_, panel == Panel::Information ? SW_SHOW : SW_HIDE);
    ShowWindow(properties_, panel == Panel::Properties ? SW_SHOW : SW_HIDE);
    ShowWindow(editor_, panel == Panel::Editor ? SW_SHOW : SW_HIDE);
    ShowWindow(editorButtons_, panel == Panel::Editor ? SW_SHOW : SW_HIDE);
    // The pictures of the other two panels.
    for (const RECT* r : {&kAboutPlace, &kConfigurationPlace, &kBroadcastingPlace})
        InvalidateRect(window_, r, FALSE);
}

// ---- Messages ----

LRESULT CALLBACK MainWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Windows sends messages while CreateWindowExW is still running, before the constructor could
    // store the result. The handle and the object are therefore taken from the first message that
    // carries the creation data, so that handle finds window_ set.
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // A few messages come even before WM_NCCREATE, when the user data is still null.
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT CALLBACK MainWindow::panelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(panel, GWLP_USERDATA,
                          LONG_PTR(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(panel, GWLP_USERDATA));
    // A panel stores the same MainWindow as the main window does. What panelMessage does not
    // finish goes on to the default handling, with its result ignored.
    if (self) {
        bool done = false;
        const LRESULT result = self->panelMessage(panel, message, wParam, lParam, done);
        if (done) return result;
    }
    return DefWindowProcW(panel, message, wParam, lParam);
}

LRESULT MainWindow::panelMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, bool& done) {
    // Taken as done from the start: a case that returns has answered the message, and one that
    // breaks reaches the end, where done turns false.
    done = true;
    switch (message) {
        case WM_COMMAND:
            command(LOWORD(wParam), HIWORD(wParam), HWND(lParam));
            return 0;
        case WM_HSCROLL:
            scrolled(HWND(lParam), LOWORD(wParam));
            return 0;
        case WM_VSCROLL:
            if (HWND(lParam) == slotArrows_) {
                // Up is the next slot, down the one before.
                if (LOWORD(wParam) == SB_LINEUP || LOWORD(wParam) == SB_PAGEUP) setSlot(slot_ + 1);
                if (LOWORD(wParam) == SB_LINEDOWN || LOWORD(wParam) == SB_PAGEDOWN)
                    setSlot(slot_ - 1);
                return 0;
            }
            break;
        case WM_DRAWITEM:
            paintBar(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            HDC dc = HDC(wParam);
            const HWND control = HWND(lParam);
            // The read-only boxes keep the white of an edit box.
            if (control == slotBox_ || control == frequencyBox_) break;
            SetBkColor(dc, kBodyGrey);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, (control == homePageLink_ || control == mailLink_) ? RGB(0, 0, 255)
                                                                                : RGB(0, 0, 0));
            // The brush fills the control's background and stays the window's own: Windows does
            // not delete it, so the same one can be returned each time.
            return LRESULT(greyBrush_);
        }
        // wParam names the control under the pointer. TRUE ends the handling, or the default
        // cursor would be set over the hand.
        case WM_SETCURSOR:
            if (HWND(wParam) == homePageLink_ || HWND(wParam) == mailLink_) {
                SetCursor(LoadCursor(nullptr, IDC_HAND));
                return TRUE;
            }
            break;
        default:
            break;
    }
    done = false;
    return 0;
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // The icon sees each message first. tray_ is null while the constructor creates the window and
    // again while the destructor destroys it, and messages arrive at both times.
    if (tray_ && tray_->handle(message, wParam, lParam)) return 0;
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window_, &ps);
            paint(dc);
            EndPaint(window_, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            // Reports the background as erased without drawing, since paint lays the background
            // picture down itself; erasing in white first would flicker.
            return 1;
        case WM_TIMER:
            if (!receiver_) return 0;
            if (wParam == kTrayTick) receiver_->trayTick();
            if (wParam == kScanTick) receiver_->scanTick();
            return 0;
        case kRunLater:
            // The first message empties the whole queue: after two runLater calls it runs both
            // actions and the second message finds nothing. Each action is taken out before it
            // runs, because it may call runLater or open a message loop that comes back here, and
            // it must not be met a second time.
            while (!later_.empty()) {
                std::function<void()> action = std::move(later_.front());
                later_.pop_front();
                action();
            }
            return 0;
        case kPosted: {
            // Takes over the action that postFromAnyThread allocated and frees it once it has run.
            std::unique_ptr<std::function<void()>> action(
                reinterpret_cast<std::function<void()>*>(lParam));
            (*action)();
            return 0;
        }
        case kChoiceFocusLeft:
            choiceFocusLeft();
            return 0;
        case kShowError: {
            // Takes over the text from showError; it is freed after the box has been closed.
            std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lParam));
            MessageBoxA(nullptr, text->c_str(), kProductName, MB_OK | MB_ICONERROR);
            return 0;
        }
        case WM_MEASUREITEM:
            if (menu_.measure(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) return TRUE;
            break;
        case WM_DRAWITEM:
            if (menu_.draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
            break;
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            // The coordinates are signed: while the pointer is captured it can be left of or above
            // the window, and a low word of 65535 then means -1.
            pictureMouse(message, POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
            return 0;
        case WM_CLOSE:
            // A close from outside takes the exit item's path too.
            if (receiver_) receiver_->quit();
            // The default handling of WM_CLOSE would destroy the window at once, so the message
            // ends here and the receiver decides.
            return 0;
        case WM_DESTROY:
            // Ends the message loop in the program's entry, so destroying this window is what ends
            // the program.
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void MainWindow::paint(HDC dc) {
    // The background goes first, as the text and the other pictures lie on it. The open panel's
    // own picture is left out, which shows the background's drawing in its place.
    background_.draw(dc, 0, 0);
    HGDIOBJ old = SelectObject(dc, versionFont_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT version = kVersionPlace;
    DrawTextA(dc, kVersionText, -1, &version, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
    SelectObject(dc, old);
    (closePressed_ ? closeDown_ : close_).draw(dc, kClosePlace.left, kClosePlace.top);
    if (panel_ != Panel::Information) about_.draw(dc, kAboutPlace.left, kAboutPlace.top);
    if (panel_ != Panel::Properties)
        configuration_.draw(dc, kConfigurationPlace.left, kConfigurationPlace.top);
    if (panel_ != Panel::Editor)
        broadcasting_.draw(dc, kBroadcastingPlace.left, kBroadcastingPlace.top);
}

void MainWindow::paintBar(const DRAWITEMSTRUCT& item) {
    // A flat bar: the share of the width in the bar's colour on a sunken grey ground.
    const bool volume = item.hwndItem == volumeBar_;
    const int percent = volume ? volumePercent_ : dialPercent_;
    RECT r = item.rcItem;
    HBRUSH ground = CreateSolidBrush(RGB(0xA0, 0xA0, 0xA0));
    FillRect(item.hDC, &r, ground);
    DeleteObject(ground);
    RECT bar = r;
    // Multiplied before it is divided, or anything below 100 would come out as 0: a width of 77 at
    // 50 percent gives 3850 / 100 = 38. The clamp keeps a percentage outside 0 to 100 within the
    // control.
    bar.right = r.left + (r.right - r.left) * std::clamp(percent, 0, 100) / 100;
    HBRUSH colour = CreateSolidBrush(volume ? RGB(255, 0, 0) : RGB(0x1E, 0x4E, 0x9E));
    FillRect(item.hDC, &bar, colour);
    DeleteObject(colour);
}

void MainWindow::pictureMouse(UINT message, POINT at) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            if (inside(kClosePlace, at)) {
                // Pressed: it keeps the pointer until the button is let go.
                closePressed_ = closeTracking_ = true;
                SetCapture(window_);
                InvalidateRect(window_, &kClosePlace, FALSE);
                return;
            }
            // Switching panels and dragging belong to the left button alone.
            if (message != WM_LBUTTONDOWN) return;
            if (panel_ != Panel::Information && inside(kAboutPlace, at))
                return showPanel(Panel::Information);
            if (panel_ != Panel::Properties && inside(kConfigurationPlace, at))
                return showPanel(Panel::Properties);
            if (panel_ != Panel::Editor && inside(kBroadcastingPlace, at))
                return showPanel(Panel::Editor);
            // Anywhere else the window moves with the pointer: it has no title bar to drag.
            ReleaseCapture();
            // Windows takes this for a press on a title bar and runs its own moving loop. The
            // capture has to be let go before, or the loop would not get the pointer.
            SendMessageW(window_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
            return;
        case WM_MOUSEMOVE: {
            // closeTracking_ says that a press began on the close picture, closePressed_ that it
            // still counts. Once the pointer has left, the second is false and coming back does
            // not set it again.
            if (!closeTracking_ || !closePressed_) return;
            // Outside the box x 0 to 13, y 0 to 17 (ends included) it springs back for good.
            const int x = at.x - kClosePlace.left, y = at.y - kClosePlace.top;
            // One pixel wider and higher than the place where the press begins: x 346 is 13 from
            // the left edge and still counts, 347 is 14 and lets the picture spring back.
            if (x < 0 || x > 13 || y < 0 || y > 17) {
                closePressed_ = false;
                InvalidateRect(window_, &kClosePlace, FALSE);
            }
            return;
        }
        case WM_LBUTTONUP:
            if (!closeTracking_) return;
            closeTracking_ = false;
            ReleaseCapture();
            // The press ends and the pointer is released in either case, but the properties are
            // applied only if the picture was still down. The flag is cleared before the repaint
            // so that the raised picture is drawn.
            if (!std::exchange(closePressed_, false)) return;
            InvalidateRect(window_, &kClosePlace, FALSE);
            if (receiver_) receiver_->applyProperties();
            return;
        default:
            return;
    }
}

void MainWindow::command(int id, int notice, HWND from) {
    if (!receiver_) return;
    if (id >= kCardItem && id < kCardItem + int(cardItems_.size())) {
        // Posted and not called, because the focus is still on its way at this moment. By the time
        // the message is handled GetFocus names the control that got it.
        if (notice == BN_KILLFOCUS) PostMessageW(window_, kChoiceFocusLeft, 0, 0);
        return;
    }
    if (id == kCardList) {
        if (notice == CBN_KILLFOCUS) PostMessageW(window_, kChoiceFocusLeft, 0, 0);
        return;
    }
    if (id >= kPortItem && id < kPortItem + 6) {
        if (notice == BN_KILLFOCUS) PostMessageW(window_, kChoiceFocusLeft, 0, 0);
        return;
    }
    // Other notices, such as the edit boxes' changes of text and the buttons' focus reports, stop
    // here.
    if (notice != BN_CLICKED && notice != STN_CLICKED) return;
    switch (id) {
        case kStereo:
            return receiver_->stereoClicked();
        case kMono:
            return receiver_->monoClicked();
        case kScanDown:
            return receiver_->scanDownClicked();
        case kScanUp:
            return receiver_->scanUpClicked();
        case kSave:
            return receiver_->saveClicked();
        case kDelete:
            return receiver_->deleteClicked();
        case kHomePageLink:
            if (from == homePageLink_) openLink(false);
            return;
        case kMailLink:
            if (from == mailLink_) openLink(true);
            return;
        default:
            return;
    }
}

void MainWindow::choiceFocusLeft() {
    // A choice is left when the focus went from one of its items to another control of this
    // window; a window that merely lost the activation leaves nothing.
    const HWND now = GetFocus();
    if (!now || (now != window_ && !IsChild(window_, now))) return;
    const auto isIn = [now](const auto& items) {
        return std::find(std::begin(items), std::end(items), now) != std::end(items);
    };
    // Both are read from the controls now, so moving through several items with the arrow keys
    // reports just the one it ended on.
    const int card = offeredCard(cardIndexShown());
    const int port = checkedIndex(portItems_);
    // Reported only if it differs from the card last shown or reported: going from one card to
    // another and back before leaving tells the receiver nothing. cardShown_ is stored before the
    // call, so a change of focus during it does not report the same card twice.
    if (!isIn(cardItems_) && now != cardList_ && card != cardShown_) {
        cardShown_ = card;
        receiver_->cardChoiceLeft(card);
    }
    if (!isIn(portItems_) && port != portShown_) {
        portShown_ = port;
        receiver_->portChoiceLeft(port);
    }
}

void MainWindow::scrolled(HWND bar, int request) {
    const bool dial = bar == dialSlider_;
    if (!dial && bar != volumeSlider_) return;
    const int now = dial ? dial_ : volume_;
    // An arrow moves the dial by 50 and a click beside the thumb by 100; the volume goes one
    // position for both. The result may pass the end of the range here, as setDial and setVolume
    // clamp it.
    const int line = dial ? 50 : 1, page = dial ? 100 : 1;
    int next = now;
    switch (request) {
        case SB_LINELEFT:
            next = now - line;
            break;
        case SB_LINERIGHT:
            next = now + line;
            break;
        case SB_PAGELEFT:
            next = now - page;
            break;
        case SB_PAGERIGHT:
            next = now + page;
            break;
        case SB_LEFT:
            next = dial ? kDialMin : 0;
            break;
        case SB_RIGHT:
            next = dial ? kDialMax : kVolumePositions;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            // The message itself carries just 16 bits of the thumb's position, so the full value
            // is asked from the bar.
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_TRACKPOS;
            GetScrollInfo(bar, SB_CTL, &info);
            next = info.nTrackPos;
            break;
        }
        default:
            // The notice that scrolling has ended comes here too and moves nothing.
            return;
    }
    if (dial)
        setDial(next, true);
    else
        setVolume(next);
}

void MainWindow::setDial(int position, bool) {
    position = std::clamp(position, kDialMin, kDialMax);
    // An unchanged position ends here, which also stops a circle: if the receiver sets the same
    // position again from within dialMoved, nothing more happens. That works because dial_ is
    // stored before the receiver is called. The receiver is told of a new position whether the
    // user or setDialPosition brought it.
    if (position == dial_) return;
    dial_ = position;
    if (built_) SetScrollPos(dialSlider_, SB_CTL, position, TRUE);
    if (receiver_) receiver_->dialMoved(position);
}

void MainWindow::setVolume(int position) {
    // Clamped before it is compared, so an arrow click at either end changes nothing and the
    // receiver is not told.
    position = std::clamp(position, 0, kVolumePositions);
    if (position == volume_) return;
    volume_ = position;
    if (built_) SetScrollPos(volumeSlider_, SB_CTL, position, TRUE);
    if (receiver_) receiver_->volumeMoved(position);
}

void MainWindow::setSlot(int slot) {
    // The slots do not wrap round: the next slot after the last is the last again, and 0 becomes
    // 1. As the value is then unchanged, the editor keeps what it shows.
    slot = std::clamp(slot, 1, StationTable::kSlots);
    if (slot == slot_) return;
    slot_ = slot;
    if (built_) {
        SetScrollPos(slotArrows_, SB_CTL, slot, TRUE);
        setWindowText(slotBox_, std::to_string(slot));
    }
    if (receiver_) receiver_->editorSlotChanged(slot);
}

void MainWindow::openLink(bool mail) {
    std::string target = mail ? std::string("mailto:") + kMailAddress + "?subject=" + kWindowCaption
                              : std::string(kHomePage);
    // Spaces would break the address, so "a b" becomes "a%20b". The loop goes on with the "2" and
    // the "0" it has just put in, which are not spaces. Other special characters are passed as
    // they are.
    for (size_t i = 0; i < target.size(); ++i)
        if (target[i] == ' ') target.replace(i, 1, "%20");
    ShellExecuteA(window_, "open", target.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
}

void MainWindow::trayMenuRequested() {
    // The menu handles messages while it is open, so another click on the icon can arrive before
    // popUp has returned; it is ignored.
    if (menu_.isOpen() || !receiver_) return;
    POINT at;
    GetCursorPos(&at);
    // The result is the chosen item's id. Station ids count from kFirstStation for slot 1, so
    // kFirstStation + 4 chooses station 5. A value that matches none of the items below does
    // nothing.
    const UINT chosen = menu_.popUp(window_, at);
    // Choices made while the start-up message is open wait in the receiver.
    if (chosen >= TrayMenu::kFirstStation &&
        chosen < TrayMenu::kFirstStation + StationTable::kSlots)
        receiver_->chooseStation(int(chosen - TrayMenu::kFirstStation) + 1);
    else if (chosen == TrayMenu::kMute)
        receiver_->toggleMute();
    else if (chosen == TrayMenu::kProperties)
        receiver_->showWindow();
    else if (chosen == TrayMenu::kExit)
        receiver_->quit();
}

// ---- The receiver's view ----

void MainWindow::setDialPosition(int position) { setDial(position, false); }

void MainWindow::setScanButtonsEnabled(bool enabled) {
    // Kept even before the controls exist, because build reads it to set the buttons as they
    // should be.
    shown_.scanButtonsEnabled = enabled;
    if (!built_) return;
    EnableWindow(scanDown_, enabled);
    EnableWindow(scanUp_, enabled);
}

void MainWindow::showWindow() {
    // The controls are made once, at the first showing; hideWindow leaves them in place, and later
    // calls only show the window again.
    if (!built_) build();
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
}

void MainWindow::hideWindow() { ShowWindow(window_, SW_HIDE); }

void MainWindow::runLater(std::function<void()> action) {
    // Actions run in the order they were added, after the handler now running has returned to the
    // message loop. The queue has no lock, so this is for the window's own thread; other threads
    // use postFromAnyThread.
    later_.push_back(std::move(action));
    PostMessageW(window_, kRunLater, 0, 0);
}

void MainWindow::postFromAnyThread(std::function<void()> action) {
    // The action travels in the message itself and touches no member, which is what allows other
    // threads to call this. If the message is posted, handle owns and frees it; if not, no one
    // else would, so it is deleted here.
    auto* posted = new std::function<void()>(std::move(action));
    if (!PostMessageW(window_, kPosted, 0, LPARAM(posted))) delete posted;
}

void MainWindow::stopTicks() {
    if (!ticking_) return;
    // A tick that is already in the message queue can still arrive after this.
    KillTimer(window_, kTrayTick);
    KillTimer(window_, kScanTick);
    ticking_ = false;
}

void MainWindow::finishExit() {
    exited_ = true;
    // The icon is removed while its window still exists. Destroying the window then sends
    // WM_DESTROY, which ends the message loop.
    tray_->remove();
    ShowWindow(window_, SW_HIDE);
    DestroyWindow(window_);
}

// The text is copied because the caller's string may be gone when the box opens; handle frees the
// copy.
void MainWindow::showError(const std::string& text) {
    // Shown once the handler has returned; the program goes on meanwhile.
    PostMessageW(window_, kShowError, 0, LPARAM(new std::string(text)));
}

void MainWindow::showSystemLine(const std::string& text) {
    shown_.systemLine = text;
    if (built_) setWindowText(systemLine_, text);
}

PropertiesShown MainWindow::propertiesShown() const {
    // After build the controls hold the truth, since the user changes them directly and
    // shown_.properties is no longer kept up to date.
    if (!built_) return shown_.properties;
    PropertiesShown shown;
    // The index is turned back into a card number, as the offered cards need not be numbered like
    // their places in the choice.
    shown.cardChoice = offeredCard(cardIndexShown());
    shown.portChoice = checkedIndex(portItems_);
    shown.onExitChoice = checkedIndex(onExitItems_);
    shown.tuneOnStartup = checked(tuneOnStartup_);
    shown.frequencyInNames = checked(frequencyInNames_);
    shown.animateTray = checked(animateTray_);
    return shown;
}

void MainWindow::showProperties(const PropertiesShown& shown) {
    if (!built_) {
        // As the choices would show it: an index past the last as the last, a negative as none.
        const auto choice = [](int index, int count) {
            return index < 0 ? -1 : std::min(index, count - 1);
        };
        // The values are brought into range as the controls would do it, so propertiesShown gives
        // the same answer before and after build: of 6 ports an index of 9 is kept as 5, and -3 as
        // -1. The card goes to its offered index and back, which leaves one that the choice can
        // show.
        shown_.properties = shown;
        shown_.properties.cardChoice = offeredCard(offeredIndexOf(shown.cardChoice));
        shown_.properties.portChoice = choice(shown.portChoice, int(std::size(PortTable)));
        shown_.properties.onExitChoice = choice(shown.onExitChoice, 2);
        cardShown_ = shown_.properties.cardChoice;
        portShown_ = shown_.properties.portChoice;
        return;
    }
    showCardIndex(offeredIndexOf(shown.cardChoice));
    checkIndex(portItems_, shown.portChoice);
    checkIndex(onExitItems_, shown.onExitChoice);
    check(tuneOnStartup_, shown.tuneOnStartup);
    check(frequencyInNames_, shown.frequencyInNames);
    check(animateTray_, shown.animateTray);
    // Read back from the controls, which may have limited what was asked for. With these two set
    // to what is on show, choiceFocusLeft reports just what the user changes afterwards.
    cardShown_ = offeredCard(cardIndexShown());
    portShown_ = checkedIndex(portItems_);
}

void MainWindow::setVolumePosition(int position) { setVolume(position); }

void MainWindow::showVolumePercent(int percent) {
    // Stored even before build: paintBar reads it whenever the bar is drawn, so the first drawing
    // is right without build passing it on.
    volumePercent_ = percent;
    if (built_) InvalidateRect(volumeBar_, nullptr, FALSE);
}

void MainWindow::showDialReadout(int percent, int kilohertz) {
    dialPercent_ = percent;
    // The text is kept for build, while the percentage is read by paintBar itself and needs only
    // the repaint of the bar.
    shown_.frequency = std::to_string(kilohertz);
    if (!built_) return;
    InvalidateRect(dialBar_, nullptr, FALSE);
    setWindowText(frequencyBox_, shown_.frequency);
}

void MainWindow::setEditorSlot(int slot) { setSlot(slot); }

std::string MainWindow::nameBoxText() const {
    // Once the box exists it is asked directly, because text the user types does not reach shown_.
    return built_ ? windowText(nameBox_) : shown_.nameBox;
}
void MainWindow::setNameBoxText(const std::string& text) {
    shown_.nameBox = text;
    if (built_) setWindowText(nameBox_, text);
}

void MainWindow::showStereo(bool stereo) {
    shown_.stereo = stereo;
    if (!built_) return;
    check(stereoButton_, stereo);
    check(monoButton_, !stereo);
}

void MainWindow::showMuted(bool muted) {
    // The menu and the icon do not wait for build, so they are set at once even if the window has
    // never been shown. Picture 1 stands for muted and 0 for sounding.
    menu_.showMuted(muted);
    tray_->showPicture(muted ? 1 : 0);
}

void MainWindow::showTrayPicture(int picture) { tray_->showPicture(picture); }
void MainWindow::showTrayHint(const std::string& text) { tray_->showHint(text); }

void MainWindow::showStationItem(int slot, const std::string& caption, bool visible) {
    menu_.showStationItem(slot, caption, visible);
}

void MainWindow::markStationItem(int slot) { menu_.markStationItem(slot); }

}  // namespace kelvari::win32
