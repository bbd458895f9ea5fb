// Building the window: the controls at their places with their captions and initial values.
#include "app/form.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyleOptionGroupBox>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <limits>

#include "app/artwork.h"
#include "app/close_picture.h"
#include "app/flat_progress.h"
#include "app/link_launcher.h"
#include "app/menu_item.h"
#include "app/message_boxes.h"
#include "app/picture_button.h"
#include "app/radio_group.h"
#include "app/status_icon.h"
#include "app/tray_menu.h"
#include "app/ui_fonts.h"
#include "app/up_down.h"
#include "app/win_scroll_bar.h"
#include "app/window_shape.h"
#include "core/tuning.h"
#include "drivers/card_family.h"
#include "platform/project_info.h"

namespace kelvari {
namespace {

// The same grey as artwork::kBodyGrey (0xFFBDBDBD). With another value the panels would show as
// rectangles on the drawn background.
constexpr const char* kPanelGrey = "#bdbdbd";

// The panels' controls: Arial with a 14 pixel cell.
QFont panelFont() { return fontWithCellHeight(QStringLiteral("Arial"), 14); }

// Positions are relative to the parent. If either width or height is left negative, both are
// ignored and the widget takes its own preferred size. Returns w, so creating and placing can be
// one expression.
template <class W>
W* place(W* w, int left, int top, int width = -1, int height = -1) {
    if (width < 0 || height < 0) {
        w->adjustSize();
        w->move(left, top);
    } else {
        w->setGeometry(left, top, width, height);
    }
    return w;
}

// Fits itself to its text on creation, so the parent's font must be set before, as panel() does; a
// later change of font needs another adjustSize. The text is read as UTF-8 because some captions
// contain "№".
QLabel* label(const char* text, QWidget* parent, int left, int top) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setTextFormat(Qt::PlainText);
    return place(l, left, top);
}

// The font and palette set here pass down to the children, so the controls added afterwards are
// measured and drawn with them.
QWidget* panel(QWidget* parent, int left, int top, int width, int height) {
    auto* p = new QWidget(parent);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, QColor(kPanelGrey));
    pal.setColor(QPalette::WindowText, Qt::black);
    p->setPalette(pal);
    p->setFont(panelFont());
    return place(p, left, top, width, height);
}

// The properties panel's controls the Windows way, for which its places are laid out: radio and
// check marks of the Windows size, and group boxes whose frame runs through the middle of the
// caption (the platform styles put it under the caption, across the first row of controls).
class PanelStyle : public QProxyStyle {
  public:
    // Only the marks' size and the gap to their text are fixed here; other metrics still come from
    // the platform's style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
            case PM_ExclusiveIndicatorWidth:
            case PM_ExclusiveIndicatorHeight:
            case PM_IndicatorWidth:
            case PM_IndicatorHeight:
                return 12;
            case PM_RadioButtonLabelSpacing:
            case PM_CheckBoxLabelSpacing:
                return 3;
            default:
                return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    // Places a group box's parts from the height of its font. With metrics 14 pixels high the
    // frame starts 7 pixels down, so its top line crosses the middle of the caption, and the
    // contents start 14 down, just under the caption.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (control != CC_GroupBox || !box)
            return QProxyStyle::subControlRect(control, option, sub, widget);
        const QFontMetrics& metrics = option->fontMetrics;
        switch (sub) {
            case SC_GroupBoxFrame:
                return option->rect.adjusted(0, metrics.height() / 2, 0, 0);
            case SC_GroupBoxLabel:
                return {option->rect.left() + 8, option->rect.top(),
                        metrics.size(Qt::TextShowMnemonic, box->text).width(), metrics.height()};
            case SC_GroupBoxContents:
                return option->rect.adjusted(2, metrics.height(), -2, -2);
            // Other parts, such as the check mark of a checkable group box, get an empty
            // rectangle: this style has no place for them.
            default:
                return {};
        }
    }

    // Takes the frame and the caption from subControlRect, so a change of layout there moves the
    // drawing with it. Anything but a group box goes to the platform's style.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (control != CC_GroupBox || !box) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const QRect frame = subControlRect(control, option, SC_GroupBoxFrame, widget);
        const QRect caption = subControlRect(control, option, SC_GroupBoxLabel, widget);
        painter->save();
        // An etched line, broken where the caption stands.
        painter->setClipRegion(QRegion(option->rect).subtracted(caption.adjusted(-2, 0, 2, 0)));
        painter->setPen(option->palette.color(QPalette::Dark));
        // drawRect paints one pixel beyond the width it is given, hence the uneven insets. In a
        // frame 100 wide the dark rectangle covers columns 0 to 98 and the light one 1 to 99, so
        // both stay inside.
        painter->drawRect(frame.adjusted(0, 0, -2, -2));
        painter->setPen(option->palette.color(QPalette::Light));
        painter->drawRect(frame.adjusted(1, 1, -1, -1));
        painter->restore();
        // Must follow restore(): the clip set above leaves out the caption's area and would
        // swallow the text.
        drawItemText(painter, caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                     option->palette, option->state & State_Enabled, box->text,
                     QPalette::WindowText);
    }
};

// The background picture, redrawn for the screen's pixel ratio.
class BackgroundPicture : public QWidget {
  public:
    explicit BackgroundPicture(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    // Keeps the picture between paints, because artwork::background works out the outline and
    // draws everything anew on each call. It is made at the first paint and again when the window
    // comes to a screen with another pixel ratio.
    void paintEvent(QPaintEvent*) override {
        const qreal dpr = devicePixelRatioF();
        if (picture_.isNull() || picture_.devicePixelRatio() != dpr)
            picture_ = artwork::background(dpr);
        QPainter(this).drawImage(QPoint(0, 0), picture_);
    }

  private:
    QImage picture_;
};

}  // namespace

// Builds the controls, connects their handlers, then runs the start-up sequence, in that order:
// initial values are set while nothing listens, and start-up finds a complete window. The deps
// argument is moved from, so dispatch_ is read from the member deps_, which has to be declared
// before it.
TForm1::TForm1(FormDeps deps, QWidget* owner)
    : QWidget(owner), deps_(std::move(deps)), dispatch_(deps_.dispatch) {
    // Empty callbacks are replaced by the real boxes here, so later code such as showError can
    // call them without checking.
    if (!deps_.accessMessage) deps_.accessMessage = showAccessMessage;
    if (!deps_.errorBox) deps_.errorBox = showErrorBox;
    scan_ = std::make_unique<StationScan>(
        dispatch_, *this, deps_.scanTiming ? *deps_.scanTiming : realScanTiming(),
        deps_.scanThreadStarter ? *deps_.scanThreadStarter : realScanThreadStarter());
    buildWindow();
    connectHandlers();
    connectWindowHandlers();
    // Both timers run from the moment the components exist, before the start-up sequence.
    Timer1->start();
    Timer2->start();
    runStartup();
    FormCreate();
    // Set only after both start-up steps: until then afterStartup puts its actions into waiting_.
    startupComplete_ = true;
    // What arrived while a start-up box was open runs once the constructor has returned.
    if (!waiting_.empty())
        QTimer::singleShot(0, this, [this] {
            // The actions run in the order they arrived, and closed_ is looked at before each one,
            // so once it is set the rest are dropped.
            auto waiting = std::move(waiting_);
            for (auto& action : waiting) {
                if (closed_) break;  // nothing runs after the exit path
                action();
            }
        });
}

TForm1::~TForm1() = default;

// Runs the action at once, or keeps it for the timer at the end of the constructor.
// connectHandlers wraps the tray's click and menu choices in it; the window's own controls and the
// two timers call their handlers directly.
void TForm1::afterStartup(std::function<void()> action) {
    if (startupComplete_)
        action();
    else
        waiting_.push_back(std::move(action));
}

// Creates the controls and gives them their first values without connecting anything. The
// coordinates are fixed pixels that match the picture drawn by artwork::background, so moving an
// edge or the groove there means moving controls here.
void TForm1::buildWindow() {
    setWindowTitle(QString::fromUtf8(kWindowCaption));
    WindowShaper::makeShapedWindow(this);
    setFixedSize(artwork::kBackgroundSize);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::ClickFocus);
    setFont(fontWithPixelSize(QStringLiteral("MS Sans Serif"), 11));
    // Needs the fixed size set above. On a free area of 1920x1080 at the origin the centres are
    // (959, 539) and (177, 193), so the window goes to (782, 346). Without a screen it is not
    // moved.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Created first because later siblings stack above earlier ones: made after the other
    // controls, this window-sized picture would cover them.
    Image1 = place(new BackgroundPicture(this), 0, 0, 355, 388);
    Label9 = new QLabel(QString::fromUtf8(kVersionText), this);
    Label9->setTextFormat(Qt::PlainText);
    {
        // Bold Arial of an 18 pixel cell, made smaller where a stand-in draws it wider than
        // the label's 46 pixels.
        QFont f = fontWithCellHeight(QStringLiteral("Arial"), 18, true);
        // Takes off one pixel at a time until the text fits, and stops at 8 even if it is still
        // too wide.
        while (f.pixelSize() > 8 &&
               QFontMetrics(f).horizontalAdvance(QString::fromUtf8(kVersionText)) > 46)
            f.setPixelSize(f.pixelSize() - 1);
        Label9->setFont(f);
    }
    {
        QPalette black = Label9->palette();
        black.setColor(QPalette::WindowText, Qt::black);
        Label9->setPalette(black);
    }
    place(Label9, 79, 79, 46, 18);
    Image2 = new ClosePicture(this);
    Image2->move(337, 109);
    Image9 = makeAboutPicture(this);
    Image9->move(117, 344);
    Image9->hide();
    Image13 = makeConfigurationPicture(this);
    Image13->move(157, 352);
    Image14 = makeBroadcastingPicture(this);
    Image14->move(244, 338);

    // Panels 1 to 3 overlap, so showing one means hiding the other two; Panel1 is the one left
    // visible here. Panel4 lies below them and holds the editor's Save and Delete, so it has to be
    // shown and hidden along with Panel3.
    Panel1 = panel(this, 40, 128, 281, 161);
    Panel2 = panel(this, 47, 118, 276, 187);
    Panel3 = panel(this, 48, 119, 277, 192);
    Panel4 = panel(this, 146, 317, 159, 27);
    Panel2->hide();
    Panel3->hide();
    Panel4->hide();

    buildInformationPanel();
    buildPropertiesPanel();
    buildStationEditor();

    // Left stopped here: the constructor starts both timers once connectHandlers has given them
    // their handlers. The intervals are in milliseconds.
    Timer1 = new QTimer(this);
    Timer1->setInterval(10);
    Timer2 = new QTimer(this);
    Timer2->setInterval(700);
    // Has to exist before buildTrayMenu, which hands it the finished menu.
    StatusIcon1 = new StatusIcon(this);
    buildTrayMenu();

    // Cut before the first show, so the window never appears uncut.
    FormShaper1 = new WindowShaper(this);
    // The picture spans the whole window, so any spot not covered by another control belongs to
    // the drag surface.
    FormShaper1->addDragSurface(Image1);
    FormActivate();
    MailUrl = new LinkLauncher(deps_.portGrant, this);
}

// Several labels here are placed by the measured width of a neighbour, so the order of creation
// matters: Label2 before Label4, and each link before its caption.
void TForm1::buildInformationPanel() {
    Label2 = label("Running on ", Panel1, 0, 8);
    Label4 = new QLabel(Panel1);
    Label4->setTextFormat(Qt::PlainText);
    // A long system line goes on in a second line under it.
    Label4->setWordWrap(true);
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The Windows fonts are narrower than their stand-ins: the line starts after its caption.
    const int lineLeft = std::max(56, Label2->x() + Label2->width());
    // The line gets what is left of the panel's 281 pixels: 225 when it starts at 56, or 221 after
    // a caption 60 pixels wide. The height is two lines of the panel's font, room for the wrapped
    // part.
    place(Label4, lineLeft, 8, Panel1->width() - lineLeft,
          2 * QFontMetrics(Panel1->font()).height());
    Label31 = label(kHomePage, Panel1, 153, 57);
    Label33 = label(kMailAddress, Panel1, 182, 72);
    // The captions end just before their links, however wide the font draws them.
    Label30 = label("HomePage:", Panel1, 94, 58);
    // With the link at 153, a caption 60 wide moves left to 91, while one 50 wide could start at
    // 101 and so stays at 94.
    Label30->move(std::min(94, Label31->x() - 2 - Label30->width()), 58);
    Label32 = label("email:", Panel1, 152, 72);
    Label32->move(std::min(152, Label33->x() - 2 - Label32->width()), 72);
    for (QLabel* link : {Label31, Label33}) {
        QFont f = link->font();
        f.setUnderline(true);
        link->setFont(f);
        QPalette pal = link->palette();
        pal.setColor(QPalette::WindowText, Qt::blue);
        link->setPalette(pal);
        // The size was fitted before the font changed, so it is fitted again.
        link->adjustSize();
    }
}

// Fills Panel2 with the option groups and their defaults, then gives the finished controls the
// Windows look. The defaults run no handlers, as connectHandlers comes later.
void TForm1::buildPropertiesPanel() {
    QStringList cardCaptions;
    // Captions follow the order of cardFamilies(), so an item's index in RadioGroup2 is also the
    // index of its family.
    for (const CardFamily& family : cardFamilies())
        cardCaptions << QString::fromUtf8(family.caption);
    RadioGroup2 = new RadioGroup(QStringLiteral("FM Card: "), cardCaptions, 2, Panel2);
    place(RadioGroup2, 0, 0, 273, 65);
    RadioGroup2->setItemIndex(0);

    RadioGroup3 =
        new RadioGroup(QStringLiteral("FM Port: "),
                       {QStringLiteral("20C"), QStringLiteral("20F"), QStringLiteral("30C"),
                        QStringLiteral("30F"), QStringLiteral("350"), QStringLiteral("358")},
                       3, Panel2);
    place(RadioGroup3, 0, 72, 129, 49);
    // Indexes count from 0, so 5 is the last caption, "358".
    RadioGroup3->setItemIndex(5);

    GroupBox1 = new QGroupBox(QStringLiteral("Radio Volume: "), Panel2);
    place(GroupBox1, 136, 72, 137, 49);
    label("Min", GroupBox1, 6, 14);
    QLabel* max = label("Max", GroupBox1, 0, 14);
    // Ends 6 pixels before the right edge, as "Min" starts 6 after the left one. A caption 24 wide
    // starts at 107, exactly where the bar (30 + 77) ends.
    max->move(137 - 6 - max->width(), 14);
    Progress2 = new FlatProgress(GroupBox1);
    Progress2->setBarColour(Qt::red);
    place(Progress2, 30, 18, 77, 6);
    ScrollBar2 = new WinScrollBar(0, kVolumePositions, 1, 1, GroupBox1);
    place(ScrollBar2, 6, 30, 125, 15);

    GroupBox2 = new QGroupBox(QStringLiteral("Misc. options "), Panel2);
    place(GroupBox2, 0, 128, 169, 59);
    // The check boxes end inside the frame's right edge.
    CheckBox2 = new QCheckBox(QStringLiteral("Frequency in names"), GroupBox2);
    place(CheckBox2, 3, 14, 164, 14);
    CheckBox3 = new QCheckBox(QStringLiteral("Animate tray icon"), GroupBox2);
    place(CheckBox3, 3, 28, 164, 14);
    CheckBox1 = new QCheckBox(QStringLiteral("Tune last stantion at startup"), GroupBox2);
    place(CheckBox1, 3, 42, 164, 14);
    for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3}) c->setChecked(true);

    RadioGroup1 =
        new RadioGroup(QStringLiteral("On exit: "),
                       {QStringLiteral("Mute Radio"), QStringLiteral("Current state")}, 1, Panel2);
    place(RadioGroup1, 176, 128, 97, 59);
    RadioGroup1->setItemIndex(1);

    // QWidget::setStyle does not take ownership, so the form is made the style's parent and one
    // object serves all the controls.
    auto* look = new PanelStyle;
    look->setParent(this);
    // A style set on a widget does not reach its children, so each control gets it by itself.
    // findChildren searches all levels but sees only what exists already: a button or group box
    // added below these loops would keep the platform's look.
    for (QAbstractButton* b : Panel2->findChildren<QAbstractButton*>()) b->setStyle(look);
    for (QGroupBox* g : Panel2->findChildren<QGroupBox*>()) g->setStyle(look);
}

// Fills Panel3 with the slot's fields, the instructions and the dial, and Panel4 with the two
// buttons.
void TForm1::buildStationEditor() {
    // Left: the slot, its name, the frequency and the stereo choice; right: how to use it.
    label("Stantion №:", Panel3, 0, 4);
    Edit4 = new QLineEdit(QStringLiteral("1"), Panel3);
    // Not for typing: the number is changed with the arrows of UpDown2. Setting the text from code
    // still emits textChanged, which is what runs Edit4Change.
    Edit4->setReadOnly(true);
    place(Edit4, 72, 2, 30, 20);
    // Slots run from 1 to 20 and slot 1 is selected, as in Edit4's first text. The upper end has
    // to agree with StationTable::kSlots, which the tray menu counts to.
    UpDown2 = new UpDown(1, 20, 1, Panel3);
    place(UpDown2, 102, 2, 15, 20);
    UpDown2->setAssociate(Edit4);

    label("Name:", Panel3, 0, 28);
    Edit3 = new QLineEdit(Panel3);
    // Names are kept whole, whatever their length (a line edit cuts at 32767 by default).
    Edit3->setMaxLength(std::numeric_limits<int>::max());
    place(Edit3, 40, 26, 100, 20);

    label("Frequency:", Panel3, 0, 52);
    Edit2 = new QLineEdit(Panel3);
    Edit2->setReadOnly(true);
    // Display only: disabled as well as read-only, so it cannot take the focus either.
    Edit2->setEnabled(false);
    place(Edit2, 66, 50, 74, 20);

    StereoB = new QToolButton(Panel3);
    StereoB->setText(QStringLiteral("Stereo"));
    MonoB = new QToolButton(Panel3);
    MonoB->setText(QStringLiteral("Mono"));
    // One group: pressing one releases the other; a click on the one down still runs its
    // handler.
    auto* stereoGroup = new QButtonGroup(Panel3);
    for (QToolButton* b : {StereoB, MonoB}) {
        b->setCheckable(true);
        // A click on either button leaves the keyboard focus where it was, for example in the name
        // field.
        b->setFocusPolicy(Qt::NoFocus);
        // The style's checked shade is hard to tell from the raised one: the button down must
        // plainly look pressed in.
        b->setAutoRaise(false);
        b->setStyleSheet(
            QStringLiteral("QToolButton:checked { background-color: #8a8a8a; color: black;"
                           " border: 1px solid; border-color: #404040 #f4f4f4 #f4f4f4 #404040;"
                           " border-radius: 2px; padding-top: 2px; padding-left: 1px; }"));
        stereoGroup->addButton(b);
    }
    stereoGroup->setExclusive(true);
    // setChecked does not emit clicked, the signal connectHandlers listens to, so choosing a
    // button from code never runs its handler.
    StereoB->setChecked(true);
    place(StereoB, 0, 76, 68, 22);
    place(MonoB, 72, 76, 68, 22);

    label("To change/add stantion:", Panel3, 146, 4);
    label("1. Select № of stantion", Panel3, 146, 20);
    label("2. Enter the name", Panel3, 146, 36);
    label("3. Select frequency", Panel3, 146, 52);
    label("4. Press Save button", Panel3, 146, 68);
    label("To remove stantion press Delete button", Panel3, 0, 104);

    label("FM Scale", Panel3, 0, 124);
    label("Auto scan", Panel3, 200, 124);
    // FlatProgress clamps to 0 to 100, while the scroll bar below runs from kDialMin to kDialMax,
    // so a dial position has to be scaled before it is shown here.
    Progress1 = new FlatProgress(Panel3);
    place(Progress1, 0, 142, 192, 8);
    ScrollBar1 = new WinScrollBar(kDialMin, kDialMax, 50, 100, Panel3);
    place(ScrollBar1, 0, 154, 192, 17);
    Button1 = new QPushButton(QStringLiteral("<<"), Panel3);
    place(Button1, 200, 146, 36, 24);
    Button3 = new QPushButton(QStringLiteral(">>"), Panel3);
    place(Button3, 240, 146, 36, 24);

    Save = new QPushButton(QStringLiteral("&Save"), Panel4);
    place(Save, 0, 2, 75, 23);
    Delete = new QPushButton(QStringLiteral("&Delete"), Panel4);
    place(Delete, 84, 2, 75, 23);
    // Delete is the window's cancel button: Escape clicks it while the editor is shown.
    cancelShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape is caught wherever in the window the focus is, also while the editor is hidden, so
    // the handler in connectHandlers checks that Delete can be seen and used.
    cancelShortcut->setContext(Qt::WindowShortcut);
}

void TForm1::buildTrayMenu() {
    TrayMenu = new kelvari::TrayMenu(this);
    // One item per slot is made up front, hidden and without text, so the stations keep their
    // order above the first separator and a slot only needs its item filled in and shown. Slots
    // count from 1 but N_ from 0: slot 1 is N_[0].
    for (int i = 1; i <= StationTable::kSlots; ++i) {
        QAction* item = TrayMenu->addAction(QString());
        item->setObjectName(QStringLiteral("N%1").arg(i));
        item->setVisible(false);
        setMenuTag(item, TagNone);
        N_[size_t(i - 1)] = item;
    }
    N21 = TrayMenu->addSeparator();
    N21->setObjectName(QStringLiteral("N21"));
    Mute1 = TrayMenu->addAction(QStringLiteral("&Mute"));
    Mute1->setObjectName(QStringLiteral("Mute1"));
    setMenuTag(Mute1, TagMute);
    setMenuChecked(Mute1, false);
    Properties1 = TrayMenu->addAction(QStringLiteral("P&roperties..."));
    Properties1->setObjectName(QStringLiteral("Properties1"));
    setMenuTag(Properties1, TagProperties);
    // This only marks the entry as the default one. A click on the tray icon comes through
    // StatusIcon::clicked and runs StatusIcon1Click instead.
    TrayMenu->setDefaultAction(Properties1);
    N22 = TrayMenu->addSeparator();
    N22->setObjectName(QStringLiteral("N22"));
    Exit1 = TrayMenu->addAction(QStringLiteral("E&xit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    setMenuTag(Exit1, TagExit);
    // The right button pops this menu up ourselves, drawn by us, on every kind of tray host.
    StatusIcon1->setMenu(TrayMenu);
}

void TForm1::connectHandlers() {
    // Every initial value is set by now: from here on a change runs its handler.
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this] { ScrollBar1Change(); });
    connect(ScrollBar2, &QScrollBar::valueChanged, this, [this] { ScrollBar2Change(); });
    connect(StereoB, &QToolButton::clicked, this, [this] { StereoBClick(); });
    connect(MonoB, &QToolButton::clicked, this, [this] { MonoBClick(); });
    connect(Edit4, &QLineEdit::textChanged, this, [this] { Edit4Change(); });
    connect(Save, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(Delete, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(cancelShortcut, &QShortcut::activated, this, [this] {
        // click() goes through the button's own clicked signal, so Escape and the mouse reach
        // DeleteClick the same way. With Panel4 hidden isVisible() is false and the key does
        // nothing.
        if (Delete->isVisible() && Delete->isEnabled()) Delete->click();
    });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });

    // The tray's clicks and choices wait while a start-up box is open.
    connect(StatusIcon1, &StatusIcon::clicked, this,
            [this] { afterStartup([this] { StatusIcon1Click(); }); });
    // The slot number is captured by value, since the loop variable is gone when an item is
    // chosen.
    for (int i = 1; i <= StationTable::kSlots; ++i)
        connect(stationItem(i), &QAction::triggered, this,
                [this, i] { afterStartup([this, i] { NClick(i); }); });
    // The handlers go by other names than their items: Mute1 runs TurnOFF1Click, Properties1 runs
    // About1Click and Exit1 runs Close1Click.
    connect(Mute1, &QAction::triggered, this,
            [this] { afterStartup([this] { TurnOFF1Click(); }); });
    connect(Properties1, &QAction::triggered, this,
            [this] { afterStartup([this] { About1Click(); }); });
    connect(Exit1, &QAction::triggered, this, [this] { afterStartup([this] { Close1Click(); }); });
}

// Runs a set of settings accesses on one opened key and commits them together. A SettingsError
// from opening, from the group or from the commit ends it there, shows one error box and returns
// false; if the group throws, commit is not reached. Other exceptions pass through to the caller.
bool TForm1::settingsGroup(const std::function<void(SettingsKey&)>& group) {
    try {
        auto key = deps_.store.openKey();
        group(*key);
        key->commit();
        return true;
    } catch (const SettingsError& e) {
        showError(e.what());
        return false;
    }
}

void TForm1::showError(const std::string& text) { deps_.errorBox(kErrorBoxTitle, text); }

// Reads the mark that showPlaying and showMuted set on the menu item.
bool TForm1::Mute1Checked() const { return menuChecked(Mute1); }

// Changes only what is shown: the menu's mark and the tray picture, where index 0 is the playing
// one. The signal comes last, so its receivers find both already updated.
void TForm1::showPlaying() {
    setMenuChecked(Mute1, false);
    StatusIcon1->setIconIndex(0);
    emit shownChanged();
}

// The counterpart of showPlaying: sets the mark and takes picture 1, the grey one.
void TForm1::showMuted() {
    setMenuChecked(Mute1, true);
    StatusIcon1->setIconIndex(1);
    emit shownChanged();
}

}  // namespace kelvari
