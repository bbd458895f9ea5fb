// What a user sees, checked on pictures of the real widgets drawn offscreen: text contrast, the
// captions' fonts and bounds, the background under the editor's buttons, the menu's frame and
// pressed picture, the dial's thumb, the stand-in window's note, the tray pictures at every size
// and the close hint in an inactive window.
#include <QDir>
#include <QGroupBox>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <functional>

#include "app/tray/tray_fallback.h"
#include "app/tray/tray_menu.h"
#include "app/widgets/artwork.h"
#include "app/widgets/line_edits.h"
#include "app/widgets/picture_button.h"
#include "app/window/close_picture.h"
#include "form_rig.h"

using namespace kelvari;
namespace art = kelvari::artwork;

namespace {

double luminance(QColor c) {
    auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A widget drawn as it shows on a screen of the given pixel ratio.
QImage picture(QWidget* w, qreal dpr = 1.0) {
    QImage image((QSizeF(w->size()) * dpr).toSize(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::magenta);
    w->render(&image);
    return image;
}

// The darkest pixel of a rectangle (logical coordinates).
QColor darkest(const QImage& image, QRect r) {
    const qreal dpr = image.devicePixelRatio();
    QColor best = Qt::white;
    for (int y = int(r.top() * dpr); y < int((r.bottom() + 1) * dpr); ++y)
        for (int x = int(r.left() * dpr); x < int((r.right() + 1) * dpr); ++x)
            if (luminance(image.pixelColor(x, y)) < luminance(best)) best = image.pixelColor(x, y);
    return best;
}

// Pixels of a rectangle (logical coordinates) that are not `colour`.
int pixelsOtherThan(const QImage& image, QRect r, QColor colour) {
    const qreal dpr = image.devicePixelRatio();
    int n = 0;

    for (int y = int(r.top() * dpr); y < int((r.bottom() + 1) * dpr); ++y)
        for (int x = int(r.left() * dpr); x < int((r.right() + 1) * dpr); ++x)
            n += image.pixelColor(x, y).rgb() != colour.rgb();
    return n;
}

void storeStation(MemorySettingsStore& store, int slot, const std::string& name) {
    const std::string n = "N" + std::to_string(slot);
    store.values[n + "Name"] = name;
    store.values[n + "Freq"] = int32_t(91200000 + slot * 1000000);
    store.values[n + "Stereo"] = int32_t(1);
}

const std::string kLongName = "Classical Music All Night";

// The window's parts found by what they are, as a user finds them on the screen.
struct Seen {
    QWidget& window;

    template <class W>
    W* first(const std::function<bool(W*)>& is) const {
        for (W* w : window.findChildren<W*>())
            if (is(w)) return w;
        return nullptr;
    }
    PictureButton* picture(art::PanelPicture which) const {
        return first<PictureButton>(
            [&](PictureButton* p) { return p->size() == art::panelPictureSize(which); });
    }
    // Shows the window on the panel of a picture, as its click does.
    void open(art::PanelPicture which) {
        window.show();
        emit picture(which)->clicked();
    }
    QLineEdit* frequencyReadout() const {
        return first<QLineEdit>([](QLineEdit* e) { return !e->isEnabled(); });
    }
    QLineEdit* nameBox() const {
        return first<QLineEdit>([](QLineEdit* e) { return e->isEnabled() && !e->isReadOnly(); });
    }
    UpDown* slotArrows() const { return window.findChild<UpDown*>(); }
    QWidget* saveAndDeleteRow() const {
        return first<QPushButton>([](QPushButton* b) { return b->text() == "&Save"; })
            ->parentWidget();
    }
    RadioGroup* choice(const QString& caption) const {
        return first<RadioGroup>([&](RadioGroup* g) { return g->title() == caption; });
    }
    QToolButton* stereoOrMonoDown() const {
        return first<QToolButton>(
            [](QToolButton* b) { return b->isCheckable() && b->isChecked(); });
    }
    // The drawn menu, made by a right click on the icon if it does not exist yet.
    TrayMenu* menu() const {
        // Not the Sleep submenu, which is drawn the same way and made at the start.
        const auto drawn = [&] {
            return first<TrayMenu>(
                [](TrayMenu* m) { return m->objectName() != QStringLiteral("sleepMenu"); });
        };
        if (!drawn()) {
            icon()->handleActivation(QSystemTrayIcon::Context);
            drawn()->hide();
        }
        return drawn();
    }
    // The menu's items exist before the menu does.
    QAction* menuItem(const std::function<bool(QAction*)>& is) const {
        for (QAction* a : window.findChildren<QAction*>())
            if (is(a)) return a;
        return nullptr;
    }
    QAction* muteItem() const {
        return menuItem([](QAction* a) { return menuTag(a) == TagMute; });
    }
    QAction* stationItem(const std::string& name) const {
        return menuItem([&](QAction* a) {
            return a->isVisible() && a->text().endsWith(QString::fromStdString(name));
        });
    }
    bool muted() const { return menuChecked(muteItem()); }
    StatusIcon* icon() const { return window.findChild<StatusIcon*>(); }
    TrayFallback* standIn() const { return window.findChild<TrayFallback*>(); }
};

}  // namespace

class LooksTest : public QObject {
    Q_OBJECT
  private slots:
    void frequencyReadoutIsReadable();
    void namesAreShownFromTheirStart();
    void choiceCaptionsShareOneFontAndKeepClear_data();
    void choiceCaptionsShareOneFontAndKeepClear();
    void editorButtonsAndPanelPicturesStandClear();
    void trayMenuHasAFrame();
    void mutedItemLooksPressedLikeStereo();
    void dialThumbIsTheOneRaisedPart();
    void standInWindowSaysStationMuteAndMenu();
    void trayPictureFillsItsSlotCrisply_data();
    void trayPictureFillsItsSlotCrisply();
    void trayPictureStandsOutOnDarkAndLightPanels();
    void closeHintShowsInAnInactiveWindow();
};

void LooksTest::frequencyReadoutIsReadable() {
    FormRig rig;
    Seen f{rig.start()};
    f.open(art::PanelPicture::Broadcasting);
    QLineEdit* readout = f.frequencyReadout();
    // Still only a readout.
    QVERIFY(readout && readout->isReadOnly());
    QVERIFY(!readout->text().isEmpty());
    for (qreal dpr : {1.0, 2.0}) {
        const QImage image = picture(readout, dpr);
        const QRect inner = readout->rect().adjusted(3, 3, -3, -3);
        // The field's face: right of the few digits, where nothing is written.
        const QColor face =
            image.pixelColor(int((inner.right() - 2) * dpr), int(inner.center().y() * dpr));
        const QColor text = darkest(image, inner);
        QVERIFY2(contrast(text, face) >= 4.5, qPrintable(QString("%1 on %2: %3:1 at ratio %4")
                                                             .arg(text.name(), face.name())
                                                             .arg(contrast(text, face), 0, 'f', 2)
                                                             .arg(dpr)));
    }
}

void LooksTest::namesAreShownFromTheirStart() {
    FormRig rig;
    storeStation(rig.store, 1, kLongName);
    storeStation(rig.store, 2, "Late " + kLongName);
    rig.store.values["LastStantion"] = int32_t(1);
    Seen f{rig.start()};
    f.open(art::PanelPicture::Broadcasting);
    QLineEdit* box = f.nameBox();

    // What the box shows must be what a box showing the name from its first letter shows.
    QLineEdit reference(box->parentWidget());
    reference.setGeometry(box->geometry());
    reference.setMaxLength(box->maxLength());
    auto showsStart = [&] {
        reference.setText(box->text());
        reference.setCursorPosition(0);
        reference.show();
        const QImage wanted = picture(&reference);
        reference.setCursorPosition(reference.text().size());
        const QImage end = picture(&reference);
        reference.hide();
        if (wanted == end) return false;  // the name must be too long for the box
        return box->cursorPosition() == 0 && picture(box) == wanted;
    };
    QVERIFY2(showsStart(), "at start-up");
    f.stationItem("Late " + kLongName)->trigger();
    QCOMPARE(box->text(), QString::fromStdString("Late " + kLongName));
    QVERIFY2(showsStart(), "after choosing a station");
    f.slotArrows()->setPosition(1);
    QCOMPARE(box->text(), QString::fromStdString(kLongName));
    QVERIFY2(showsStart(), "going through the slots");
    // The same name again (the choice's own refresh) still shows its start.
    f.stationItem(kLongName)->trigger();
    QVERIFY2(showsStart(), "choosing the station shown");
}

void LooksTest::choiceCaptionsShareOneFontAndKeepClear_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");  // 0: the panel's own font, in the real window
    QTest::addRow("panel font") << QString() << 0;
    QTest::addRow("wide sans") << QStringLiteral("DejaVu Sans") << 12;
    QTest::addRow("large") << QStringLiteral("Liberation Sans") << 16;
    QTest::addRow("narrow") << QStringLiteral("Liberation Sans Narrow") << 12;
}

void LooksTest::choiceCaptionsShareOneFontAndKeepClear() {
    QFETCH(QString, family);
    QFETCH(int, pixels);
    FormRig rig;
    Seen f{rig.start()};
    f.open(art::PanelPicture::Configuration);
    RadioGroup* cards = f.choice("FM Card: ");
    RadioGroup* ports = f.choice("FM Port: ");
    RadioGroup* onExit = f.choice("On exit: ");
    QVERIFY(cards && ports && onExit);
    std::vector<RadioGroup*> groups{cards, ports, onExit};
    if (pixels > 0) {
        QFont font(family);
        font.setPixelSize(pixels);
        for (RadioGroup* g : groups) g->setFont(font);
    }
    for (RadioGroup* g : groups) {
        const QImage image = picture(g);
        const QColor ground = g->palette().color(QPalette::Window);
        for (int i = 0; i < g->count(); ++i) {
            QRadioButton* b = g->button(i);
            const QString name = g->title() + b->text();
            QCOMPARE(b->font(), g->button(0)->font());
            const QFontMetrics metrics(b->font());
            const int mark =
                b->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b) +
                b->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
            const int captionEnd = b->x() + mark + metrics.horizontalAdvance(b->text());
            QVERIFY2(captionEnd <= b->geometry().right() + 1, qPrintable(name));
            QVERIFY2(metrics.height() <= b->height() + 2, qPrintable(name));
            QVERIFY2(g->rect().adjusted(2, 0, -2, 0).contains(b->geometry()), qPrintable(name));
            QRadioButton* next = nullptr;  // the next column's item in the same row
            for (int j = 0; j < g->count(); ++j) {
                QRadioButton* other = g->button(j);
                if (j == i) continue;
                QVERIFY2(!b->geometry().intersects(other->geometry()), qPrintable(name));
                if (other->y() == b->y() && other->x() > b->x() &&
                    (!next || other->x() < next->x()))
                    next = other;
            }
            // A clear strip before the next column's mark, no ink in it.
            if (next) {
                QVERIFY2(captionEnd + RadioGroup::kCaptionGap <= next->x(), qPrintable(name));
                const QRect strip(captionEnd + 1, b->y(), next->x() - captionEnd - 2, b->height());
                QVERIFY2(pixelsOtherThan(image, strip, ground) == 0, qPrintable(name));
            }
        }
    }
    // The panel's font where it fits: the card captions shrink together, never one alone.
    if (pixels == 0) {
        const int panelPixels = cards->parentWidget()->font().pixelSize();
        QCOMPARE(ports->button(0)->font().pixelSize(), panelPixels);
        QCOMPARE(onExit->button(0)->font().pixelSize(), panelPixels);
        QVERIFY(cards->button(0)->font().pixelSize() >= panelPixels - 2);
    }
}

void LooksTest::editorButtonsAndPanelPicturesStandClear() {
    FormRig rig;
    Seen f{rig.start()};
    f.open(art::PanelPicture::Broadcasting);
    const QColor body(art::kBodyGrey);
    for (qreal dpr : {1.0, 2.0}) {
        const QImage image = picture(&f.window, dpr);
        // The Save and Delete row: plain body on both sides of its panel, no line sticking out.
        const QRect row = f.saveAndDeleteRow()->geometry();
        // (One pixel off the panel, where the buttons' own edge may show.)
        QCOMPARE(
            pixelsOtherThan(image, QRect(100, row.top(), row.left() - 101, row.height() - 2), body),
            0);
        QCOMPARE(
            pixelsOtherThan(
                image, QRect(row.right() + 2, row.top(), 329 - row.right(), 338 - row.top()), body),
            0);
        // About and Configuration side by side: a strip of body between the two keys, over
        // the height they share (Configuration's rounded corner may smooth into the last).
        const QRect about = f.picture(art::PanelPicture::About)->geometry();
        const QRect configuration = f.picture(art::PanelPicture::Configuration)->geometry();
        QCOMPARE(about.right() + 1, configuration.left());
        const QRect between(about.right() - art::kPanelPictureGap + 1, configuration.top(),
                            2 * art::kPanelPictureGap - 1, about.bottom() - configuration.top());
        QCOMPARE(pixelsOtherThan(image, between, body), 0);
    }
}

void LooksTest::trayMenuHasAFrame() {
    TrayMenu menu;
    menu.addAction("Jazz FM");
    menu.addSeparator();
    menu.addAction("E&xit");
    const QImage image = menu.renderToImage();
    const QColor frame(TrayMenu::kFrameColour);
    const QRect all = image.rect();
    for (qreal dpr : {1.0, 2.0}) {
        const QImage shown = dpr == 1.0 ? image : picture(&menu, dpr);
        QCOMPARE(pixelsOtherThan(shown, QRect(0, 0, all.width(), 1), frame), 0);
        QCOMPARE(pixelsOtherThan(shown, QRect(0, all.bottom(), all.width(), 1), frame), 0);
        QCOMPARE(pixelsOtherThan(shown, QRect(0, 0, 1, all.height()), frame), 0);
        QCOMPARE(pixelsOtherThan(shown, QRect(all.right(), 0, 1, all.height()), frame), 0);
        // Only that one line: the face starts right inside it.
        QCOMPARE(pixelsOtherThan(shown, QRect(all.right() - 1, 1, 1, all.height() - 2), frame),
                 int(dpr * (all.height() - 2) * dpr));
    }
    // Seen on a light desktop, on a dark one and against the menu's own face.
    QVERIFY(contrast(frame, Qt::white) >= 3.0);
    QVERIFY(contrast(frame, Qt::black) >= 3.0);
    QVERIFY(contrast(frame, menu.palette().color(QPalette::Window)) >= 3.0);
    // The strip runs inside the frame, the whole height.
    QCOMPARE(menu.marginRect(), QRect(1, 1, TrayMenu::kLeftMargin, all.height() - 2));
    QVERIFY(image.pixelColor(1, 1) != frame);
}

void LooksTest::mutedItemLooksPressedLikeStereo() {
    FormRig rig;
    Seen f{rig.start()};
    f.open(art::PanelPicture::Broadcasting);
    f.muteItem()->trigger();
    QVERIFY(f.muted());
    const QImage menu = f.menu()->renderToImage();
    const QRect item = f.menu()->actionGeometry(f.muteItem());
    const QRect box(item.left() + 2, item.top() + (item.height() - TrayMenu::kPictureBox) / 2,
                    TrayMenu::kPictureBox, TrayMenu::kPictureBox);
    const QColor ground = f.menu()->palette().color(QPalette::Window);
    const QColor face = menu.pixelColor(box.right() - 1, box.bottom() - 1);
    const QColor shadow = menu.pixelColor(box.left(), box.center().y());

    // The same pressed face as the Stereo or Mono button that is down.
    QToolButton* down = f.stereoOrMonoDown();
    QVERIFY(down);
    const QImage button = picture(down);
    const QColor buttonFace = button.pixelColor(4, down->height() / 2);
    QCOMPARE(face.rgb(), buttonFace.rgb());
    QVERIFY(contrast(face, ground) >= 2.5);
    QVERIFY(contrast(shadow, ground) >= 4.5);
    QCOMPARE(menu.pixelColor(box.right(), box.center().y()).rgb(),
             QColor(TrayMenu::kPressedLight).rgb());

    // Unmuted: no box at all.
    f.muteItem()->trigger();
    QVERIFY(!f.muted());
    const QImage plain = f.menu()->renderToImage();
    QCOMPARE(plain.pixelColor(box.right() - 1, box.bottom() - 1).rgb(), ground.rgb());
}

void LooksTest::dialThumbIsTheOneRaisedPart() {
    FormRig rig;
    Seen f{rig.start()};
    f.open(art::PanelPicture::Broadcasting);
    const QList<WinScrollBar*> bars = f.window.findChildren<WinScrollBar*>();
    QCOMPARE(bars.size(), 2);  // the dial and the volume
    for (WinScrollBar* bar : bars) {
        bar->setValue(bar->minimum() + (bar->maximum() - bar->minimum()) / 2);
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Horizontal;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        option.subControls = QStyle::SC_All;
        auto place = [&](QStyle::SubControl sub) {
            return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, sub, bar);
        };
        const QRect thumb = place(QStyle::SC_ScrollBarSlider);
        const QRect before = place(QStyle::SC_ScrollBarSubLine);
        QVERIFY(thumb.left() > before.right() + 4);
        for (qreal dpr : {1.0, 2.0}) {
            const QImage image = picture(bar, dpr);
            const QColor track(WinScrollBar::kTrack);
            // Between the arrow and the thumb: flat track, nothing framed.
            QCOMPARE(pixelsOtherThan(image,
                                     QRect(before.right() + 1, 0, thumb.left() - before.right() - 1,
                                           bar->height()),
                                     track),
                     0);
            // The thumb: a face of its own and a dark edge that stands out on the track.
            const QColor face =
                image.pixelColor(int(thumb.center().x() * dpr), int(thumb.center().y() * dpr));
            QVERIFY(face != track);
            QVERIFY(contrast(darkest(image, thumb), track) >= 4.5);
            QVERIFY(contrast(face, track) >= 1.5);
        }
    }
}

void LooksTest::standInWindowSaysStationMuteAndMenu() {
    FormRig rig;
    storeStation(rig.store, 1, kLongName);
    storeStation(rig.store, 3, "Jazz FM");
    rig.store.values["LastStantion"] = int32_t(1);
    auto& window = rig.start();
    Seen f{window};
    bool tray = false;
    f.icon()->setAvailabilityProbe([&] { return tray; });
    f.icon()->setPollInterval(10);
    window.tray()->showIcon();
    TrayFallback* standIn = f.standIn();
    QVERIFY(standIn && standIn->isActive());
    QLabel* note = standIn->note();
    QVERIFY(note->isVisible());
    // The name as far as the note's width goes, cut with an ellipsis.
    const QStringList lines = note->text().split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].endsWith(QChar(0x2026)));
    QVERIFY(QString::fromStdString(kLongName).startsWith(lines[0].chopped(1)));
    QCOMPARE(lines[1], QString("Playing"));
    QCOMPARE(lines[2], QString("Right-click: menu"));
    f.muteItem()->trigger();
    QCOMPARE(note->text().section('\n', 1, 1), QString("Muted"));
    f.stationItem("Jazz FM")->trigger();
    QCOMPARE(note->text(), TrayFallback::noteText("Jazz FM", false));

    // Readable, inside the window's shape, clear of every other part on every panel.
    for (auto which : {art::PanelPicture::Broadcasting, art::PanelPicture::Configuration,
                       art::PanelPicture::About}) {
        f.open(which);
        for (QWidget* w : f.window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w != note && w->isVisible() && w->geometry() != f.window.rect())
                QVERIFY2(!w->geometry().intersects(note->geometry()), w->metaObject()->className());
        QVERIFY(art::backgroundRegion().contains(note->geometry()));
        for (const QString& line : note->text().split('\n'))
            QVERIFY2(note->fontMetrics().horizontalAdvance(line) <= note->width(),
                     qPrintable(line));
        QVERIFY(note->text().count('\n') + 1 <= note->height() / note->fontMetrics().lineSpacing());
        for (qreal dpr : {1.0, 2.0}) {
            const QImage image = picture(&f.window, dpr);
            const QColor ink = darkest(image, note->geometry());
            QVERIFY(contrast(ink, QColor(art::kBodyGrey)) >= 4.5);
        }
    }
    // A long name is cut to the note's width.
    f.icon()->setHint(QString(60, QLatin1Char('W')));
    QVERIFY(note->fontMetrics().horizontalAdvance(note->text().section('\n', 0, 0)) <=
            note->width());

    tray = true;
    QTRY_VERIFY(!standIn->isActive());
    QVERIFY(note->isHidden());
}

// Each picture's edge (every opaque pixel beside a clear one) keeps 3:1 against a dark and a
// light panel at every size, drawn over them as a tray does.
void LooksTest::trayPictureStandsOutOnDarkAndLightPanels() {
    const QColor panels[] = {Qt::black, QColor(0x40, 0x40, 0x40), QColor(0xF0, 0xF0, 0xF0),
                             Qt::white};
    for (int index = 0; index < art::kTrayIconCount; ++index)
        for (int px = art::kTrayIconSmallest; px <= art::kTrayIconLargest; ++px) {
            const QImage picture = art::trayIconImage(index, px);
            int edge = 0;
            for (int y = 0; y < px; ++y)
                for (int x = 0; x < px; ++x) {
                    if (qAlpha(picture.pixel(x, y)) < 255) continue;
                    bool beside = x == 0 || y == 0 || x == px - 1 || y == px - 1;
                    for (int d = 0; d < 4 && !beside; ++d) {
                        const int nx = x + (d == 0) - (d == 1), ny = y + (d == 2) - (d == 3);
                        beside = qAlpha(picture.pixel(nx, ny)) < 128;
                    }
                    if (!beside) continue;
                    ++edge;
                    for (const QColor& panel : panels)
                        QVERIFY2(
                            contrast(picture.pixelColor(x, y), panel) >= 3.0,
                            qPrintable(QStringLiteral("picture %1 at %2 px, (%3,%4) %5 on %6")
                                           .arg(index)
                                           .arg(px)
                                           .arg(x)
                                           .arg(y)
                                           .arg(picture.pixelColor(x, y).name(), panel.name())));
                }
            QVERIFY(edge > 0);
        }
    if (const QString keep = qEnvironmentVariable("KELVARI_SCREENSHOT_DIR"); !keep.isEmpty()) {
        // The playing, muted and stereo pictures at 14 to 48 pixels on a dark and a light panel.
        int width = 0;
        for (int px = art::kTrayIconSmallest; px <= art::kTrayIconLargest; px += 2) width += px + 4;
        QImage strip(width, 3 * 2 * (art::kTrayIconLargest + 4), QImage::Format_ARGB32);
        QPainter p(&strip);
        int y = 0;
        for (const QColor panel : {QColor(0x40, 0x40, 0x40), QColor(0xF0, 0xF0, 0xF0)})
            for (int index : {0, 1, 2}) {
                p.fillRect(0, y, width, art::kTrayIconLargest + 4, panel);
                int x = 0;
                for (int px = art::kTrayIconSmallest; px <= art::kTrayIconLargest; px += 2) {
                    p.drawImage(x + 2, y + 2, art::trayIconImage(index, px));
                    x += px + 4;
                }
                y += art::kTrayIconLargest + 4;
            }
        p.end();
        QDir().mkpath(keep);
        strip.save(keep + QStringLiteral("/tray-pictures-14-to-48.png"));
    }
}

void LooksTest::trayPictureFillsItsSlotCrisply_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<qreal>("dpr");
    // Every slot height from the 14 pixels of a 16-pixel panel up.
    for (int slot = art::kTrayIconSmallest; slot <= art::kTrayIconLargest; ++slot)
        for (qreal dpr : {1.0, 2.0}) QTest::addRow("%d at %g", slot, dpr) << slot << dpr;
}

void LooksTest::trayPictureFillsItsSlotCrisply() {
    QFETCH(int, slot);
    QFETCH(qreal, dpr);
    const int pixels = int(slot * dpr);
    for (int index : {0, 1, 2}) {
        // The icon hands over a picture drawn for these very pixels, not a scaled one.
        const QImage shown = art::trayIcon(index)
                                 .pixmap(QSize(slot, slot), dpr)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(shown.size(), QSize(pixels, pixels));
        QImage drawn = art::trayIconImage(index, pixels);
        drawn.setDevicePixelRatio(shown.devicePixelRatio());
        QCOMPARE(shown, drawn);

        // Filled: the drawn part reaches across the slot and over most of its height.
        int left = pixels, right = -1, top = pixels, bottom = -1;
        for (int y = 0; y < pixels; ++y)
            for (int x = 0; x < pixels; ++x)
                if (qAlpha(shown.pixel(x, y)) > 40) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        QVERIFY2(right - left + 1 >= pixels * 9 / 10,
                 qPrintable(QString::number(right - left + 1)));
        QVERIFY2(bottom - top + 1 >= pixels * 7 / 10,
                 qPrintable(QString::number(bottom - top + 1)));

        // Crisp: the middle rows, across the arcs and the square, hold no half-drawn pixel (a
        // scaled picture blurs every edge there to about half), and the square is a solid third
        // of the width.
        int solid = 0;
        for (int y : {pixels / 2 - 1, pixels / 2}) {
            for (int x = 0; x < pixels; ++x) {
                const int a = qAlpha(shown.pixel(x, y));
                QVERIFY2(a <= 40 || a >= 215,
                         qPrintable(QString("%1,%2: %3").arg(x).arg(y).arg(a)));
            }
        }
        for (int x = 0; x < pixels; ++x) solid += qAlpha(shown.pixel(x, pixels / 2)) == 255;
        QVERIFY(solid >= pixels / 3);
    }
}

void LooksTest::closeHintShowsInAnInactiveWindow() {
    QWidget window;
    window.resize(120, 80);
    auto* close = new ClosePicture(&window);
    close->move(60, 20);
    QWidget other;
    other.resize(50, 50);
    other.move(400, 400);
    window.show();
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!window.isActiveWindow());

    QTest::mouseMove(&window, QPoint(5, 5));
    QTest::mouseMove(close, QPoint(6, 8));
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 3000);
    QCOMPARE(QToolTip::text(), QString("Close"));
    QTest::mouseMove(&window, QPoint(5, 5));
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 3000);
}

QTEST_MAIN(LooksTest)
#include "looks_test.moc"
