// The main window itself: its shape, the panels, the close picture and the apply, the choices'
// exit handlers and the links, through the real window.
#include <QGroupBox>
#include <QGuiApplication>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "app/widgets/artwork.h"
#include "app/widgets/picture_button.h"
#include "app/window/card_choice.h"
#include "app/window/close_picture.h"
#include "app/window/link_launcher.h"
#include "app/window/window_shape.h"
#include "form_rig.h"
#include "platform/project_info.h"

using namespace kelvari;

namespace {

// The position is in the widget's own coordinates; the global one is derived from it, so both
// agree even after the window has moved. For a move, pass Qt::NoButton as button and the held ones
// in buttons.
void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons,
                      Qt::NoModifier);
    // Delivery is direct and synchronous: there is no hit testing, a widget of a hidden window can
    // be clicked too, and the handlers have run when this returns.
    QCoreApplication::sendEvent(w, &event);
}

void click(QWidget* w, QPoint pos = {5, 5}) {
    sendMouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
    // On release, Qt's buttons no longer hold the button that went up, hence NoButton here against
    // LeftButton in the press.
    sendMouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

// The panel switching as a row of visibilities: the About, Configuration and Broadcasting
// pictures, then the information, properties and editor panels and the button strip.
QString shownParts(MainWindow& f) {
    // isHidden reads each widget's own state, so the row also works while the window is not shown,
    // when isVisible would be false throughout. "xx---xx" means About and Configuration offered,
    // Broadcasting's picture gone, and the editor with its strip open.
    QString out;
    for (QWidget* w : std::initializer_list<QWidget*>{
             f.aboutPicture(), f.configurationPicture(), f.broadcastingPicture(), f.information(),
             f.properties(), f.editor(), f.editor()->buttonStrip()})
        out += w->isHidden() ? QLatin1Char('-') : QLatin1Char('x');
    return out;
}

}  // namespace

// Each test builds its own FormRig, so no settings, card state or open panel carry over from one
// to the next.
class WindowTest : public QObject {
    Q_OBJECT
  private slots:
    void windowIsShapedHiddenAndCentred();
    void nothingIsDrawnOutsideTheShape();
    void dragsOnTheBackgroundOnly();
    void controlsFitTheirPlaces();
    void panelSwitching();
    void reopensOnTheLastPanel();
    // Qt Test pairs this with closePicture by the _data suffix and runs that test once for each
    // row; rename both together.
    void closePicture_data();
    void closePicture();
    void applyWritesInOrderAndHides();
    void leavingAChoiceTakesEffectBeforeApply();
    void anotherWindowTakingTheFocusIsNoExit();
    void links();
    void linksAsRootShowTheAddress();
};

void WindowTest::windowIsShapedHiddenAndCentred() {
    FormRig rig;
    MainWindow& f = rig.start();
    QVERIFY(f.isHidden());
    QVERIFY(f.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(f.windowFlags() & Qt::WindowType_Mask, Qt::Tool);  // no taskbar entry
    // The same window object is hidden and shown again, so closing must not destroy it.
    QVERIFY(!f.testAttribute(Qt::WA_DeleteOnClose));
    // The last pixel is therefore 354,387, the far corner that the outline check below expects to
    // be cut.
    QCOMPARE(f.size(), QSize(355, 388));
    QCOMPARE(f.windowTitle(), QString("Kelvari 3.1"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::center rounds to whole pixels and the width is odd, so the two centres may differ by
    // a pixel on each axis: 1 + 1 = 2.
    QVERIFY((f.geometry().center() - screen.center()).manhattanLength() <= 2);
    // A window that stays hidden costs nothing: its controls, pictures and shape are made when
    // it is first shown, before the desktop shows it.
    QVERIFY(f.mask().isEmpty());
    // This and the label check must come before showWindow, which builds the controls.
    QVERIFY(!f.isBuilt());
    QVERIFY(f.findChildren<QLabel*>().isEmpty());
    // Asking for the id creates the native window. Until then windowHandle() is null and there
    // would be nothing to connect to.
    f.winId();
    // Stays empty if the signal never comes, which fails the comparison below too.
    QRegion maskWhenVisible;
    QObject::connect(f.windowHandle(), &QWindow::visibleChanged, &f, [&](bool visible) {
        if (visible) maskWhenVisible = f.mask();
    });

    f.receiver().showWindow();
    // Compares the mask as it was at the moment the window turned visible. A shape applied just
    // after showing would pass the later check but fail this one.
    QCOMPARE(maskWhenVisible, artwork::backgroundRegion());
    QVERIFY(f.isBuilt());
    QCOMPARE(f.palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCOMPARE(f.mask(), artwork::backgroundRegion());
    // The outline: the corners and the notch right of the lettering tab are cut, the body is
    // not.
    for (QPoint p :
         {QPoint(0, 0), QPoint(354, 0), QPoint(0, 387), QPoint(354, 387), QPoint(300, 40)})
        QVERIFY2(!f.mask().contains(p), qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
    // 343,117 lies within the close picture's place (x 333 to 345, y 109 to 125), so that corner
    // of the body has to survive the cut.
    for (QPoint p : {QPoint(100, 40), QPoint(177, 200), QPoint(343, 117), QPoint(177, 380)})
        QVERIFY2(f.mask().contains(p), qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
}

void WindowTest::nothingIsDrawnOutsideTheShape() {
    FormRig rig;
    MainWindow& f = rig.start();
    f.receiver().showWindow();
    const QRegion shape = artwork::backgroundRegion();
    // The click ends each pass, so the passes see the information, editor and properties panels in
    // that order. The order also makes each picture visible when its turn comes, as an open
    // panel's own picture is hidden.
    for (QWidget* picture : {static_cast<QWidget*>(f.broadcastingPicture()),
                             static_cast<QWidget*>(f.configurationPicture()),
                             static_cast<QWidget*>(f.aboutPicture())}) {
        // Every panel in turn: no control reaches past the outline.
        for (QWidget* child : f.findChildren<QWidget*>())
            if (child->isVisibleTo(&f) && child != f.background()) {
                // Nested controls have positions relative to their parent; mapTo brings them into
                // the window's coordinates, which the shape uses.
                const QRect r(child->mapTo(&f, QPoint(0, 0)), child->size());
                // The overlap equals the whole rectangle only if no pixel of it sticks out. The
                // background is skipped because it covers the cut-out parts as well.
                QVERIFY2(shape.intersected(r) == QRegion(r),
                         qPrintable(child->objectName() + child->metaObject()->className()));
            }
        // Drawn without the mask, the window leaves everything outside the outline
        // transparent (a compositor that ignores the mask shows the desktop there) and fills
        // all inside; inside, the body's grey where no control is.
        QImage image(f.size(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels; cleared first, whatever the window does not paint
        // keeps alpha 0.
        image.fill(Qt::transparent);
        f.clearMask();
        f.render(&image);
        // Puts the mask back that was cleared for the rendering, so the next pass starts with a
        // shaped window again.
        f.applyShape();
        // Inside the outline a pixel must be fully opaque: alpha 254 already counts as a hole.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (shape.contains(QPoint(x, y)) != (qAlpha(image.pixel(x, y)) == 255))
                    QFAIL(qPrintable(
                        QString("%1 the shape at %2,%3")
                            .arg(shape.contains(QPoint(x, y)) ? "a hole inside" : "drawn outside")
                            .arg(x)
                            .arg(y)));
        // The panels start at x = 40, 47 and 48, so x = 20 is bare body whichever of them is open.
        QCOMPARE(image.pixel(20, 250), artwork::kBodyGrey);
        click(picture);
    }
}

void WindowTest::dragsOnTheBackgroundOnly() {
    FormRig rig;
    MainWindow& f = rig.start();
    f.receiver().showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // The presses below can start a move only with the shaper active, so this rules out a wrong
    // setup as the cause of a failure.
    QVERIFY(f.shaper()->isActive());
    // Counts the shaper's signal instead of comparing window positions, so a plain press and
    // release is enough and no move has to be simulated.
    QSignalSpy moves(f.shaper(), &WindowShaper::moveStarted);
    sendMouse(f.background(), QEvent::MouseButtonPress, {20, 250}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(f.background(), QEvent::MouseButtonRelease, {20, 250}, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(moves.count(), 1);
    // A press on a panel or its caption moves nothing.
    click(f.information(), {150, 150});
    // Qt hands a mouse press that a widget ignores on to its parent. The count staying at 1 shows
    // that this chain does not reach the shaper.
    click(f.information()->runningOnCaption());
    QCOMPARE(moves.count(), 1);
}

void WindowTest::controlsFitTheirPlaces() {
    FormRig rig;
    MainWindow& f = rig.start();
    f.receiver().showWindow();
    QCOMPARE(f.versionLabel()->text(), QString("v3.11b"));
    QCOMPARE(f.versionLabel()->geometry(), QRect(79, 79, 46, 18));
    QVERIFY(f.versionLabel()->font().bold());
    // The natural size of the bold text has to fit the fixed 46 by 18 place, or the version would
    // be cut off.
    QVERIFY(f.versionLabel()->sizeHint().width() <= 46 &&
            f.versionLabel()->sizeHint().height() <= 18);
    QCOMPARE(f.closePicture()->geometry(), QRect(333, 109, 13, 17));
    QCOMPARE(f.aboutPicture()->geometry(), QRect(117, 345, 40, 23));
    QCOMPARE(f.configurationPicture()->geometry(), QRect(157, 349, 85, 19));
    QCOMPARE(f.broadcastingPicture()->geometry(), QRect(244, 338, 79, 30));
    QCOMPARE(f.information()->geometry(), QRect(40, 128, 281, 161));
    QCOMPARE(f.properties()->geometry(), QRect(47, 118, 276, 187));
    QCOMPARE(f.editor()->geometry(), QRect(48, 119, 277, 192));
    QCOMPARE(f.editor()->buttonStrip()->geometry(), QRect(146, 317, 159, 27));
    QCOMPARE(f.information()->runningOnCaption()->text(), QString("Running on "));
    QCOMPARE(f.information()->systemLine()->text(), QString("Linux test"));

    // Every panel shown in turn: no control overlaps a sibling or leaves its parent, and every
    // caption fits its control.
    for (QWidget* picture : {static_cast<QWidget*>(f.configurationPicture()),
                             static_cast<QWidget*>(f.broadcastingPicture()),
                             static_cast<QWidget*>(f.aboutPicture())}) {
        // Here the click comes first, so the loop measures the properties, editor and information
        // panels in that order.
        click(picture);
        QList<QWidget*> parents;
        // Collects the parents to look into. The window's direct children are left out, as are
        // parents holding nothing but radio buttons; radio buttons beside another visible control
        // are still checked. A parent with several such children is listed repeatedly, which only
        // repeats its checks.
        for (QWidget* w : f.findChildren<QWidget*>())
            if (w->isVisible() && w->parentWidget() != &f && !qobject_cast<QRadioButton*>(w))
                parents << w->parentWidget();
        for (QWidget* parent : parents) {
            QList<QWidget*> kids;
            for (QObject* o : parent->children())
                if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible()) kids << w;
            for (int i = 0; i < kids.size(); ++i) {
                const QString name =
                    kids[i]->metaObject()->className() + QString(" ") +
                    (qobject_cast<QLabel*>(kids[i]) ? qobject_cast<QLabel*>(kids[i])->text()
                                                    : QString());
                // A child's geometry is relative to its parent, as is rect(), so no mapping is
                // needed.
                QVERIFY2(parent->rect().contains(kids[i]->geometry()), qPrintable(name));
                // Starting at i + 1 compares each pair once. Controls that merely touch do not
                // intersect: one ending at x = 9 and one starting at x = 10 pass.
                for (int j = i + 1; j < kids.size(); ++j)
                    QVERIFY2(!kids[i]->geometry().intersects(kids[j]->geometry()),
                             qPrintable(name));
                // A wrapping label may run over several lines, so its height at the given width
                // counts; a single-line label is judged by its width.
                if (auto* l = qobject_cast<QLabel*>(kids[i])) {
                    if (l->wordWrap())
                        QVERIFY2(l->heightForWidth(l->width()) <= l->height(), qPrintable(name));
                    else
                        QVERIFY2(l->sizeHint().width() <= l->width(), qPrintable(name));
                }
                if (auto* b = qobject_cast<QAbstractButton*>(kids[i])) {
                    // Pixels reserved beside the text: 15 for a radio button or check box, 4 for
                    // other buttons. A check box 80 wide thus leaves 65 for its caption.
                    const int mark =
                        qobject_cast<QRadioButton*>(b) || qobject_cast<QCheckBox*>(b) ? 15 : 4;
                    // The & only marks the shortcut letter and takes no room. text() returns a
                    // copy, so the removal does not change the button.
                    QVERIFY2(mark + b->fontMetrics().horizontalAdvance(
                                        b->text().remove(QLatin1Char('&'))) <=
                                 b->width(),
                             qPrintable(b->text()));
                }
            }
        }
    }
    // A group box's frame and caption run past its controls, never under them: drawn alone
    // (no children), the group box leaves every control's place untouched.
    f.showPropertiesPanel();
    for (QGroupBox* group : f.properties()->findChildren<QGroupBox*>()) {
        // A marker colour the group box is not expected to paint, so a changed pixel means
        // something was drawn there.
        const QColor untouched(1, 2, 3);
        QImage alone(group->size(), QImage::Format_ARGB32);
        alone.fill(untouched);
        // Empty flags matter: the defaults would also fill the background and draw the children,
        // and then every place would look touched.
        group->render(&alone, QPoint(), QRegion(), QWidget::RenderFlags());
        for (QObject* o : group->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isHidden()) continue;
            const QRect r = w->geometry();
            int drawn = 0;
            // QRect's bottom() and right() are the last pixels inside, hence <= in both loops.
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    drawn += alone.pixelColor(x, y) != untouched;
            QVERIFY2(drawn == 0, qPrintable(group->title() + " / " + w->metaObject()->className() +
                                            " " + QString::number(drawn)));
        }
    }
    // Links: blue and underlined, the addresses kept in one place; a placeholder address (the
    // project has none yet) shows no line at all.
    QCOMPARE(f.information()->homePageLink()->text(), QString(kHomePage));
    QCOMPARE(f.information()->mailLink()->text(), QString(kMailAddress));
    f.showInformationPanel();
    InformationPanel* info = f.information();
    // isVisibleTo asks for the state below the panel only, so the answer does not depend on the
    // window being on screen.
    QCOMPARE(info->homePageLink()->isVisibleTo(info), kHomePageShown);
    QCOMPARE(info->homePageCaption()->isVisibleTo(info), kHomePageShown);
    QCOMPARE(info->mailLink()->isVisibleTo(info), kMailAddressShown);
    QCOMPARE(info->mailCaption()->isVisibleTo(info), kMailAddressShown);
    for (QLabel* link : {f.information()->homePageLink(), f.information()->mailLink()}) {
        QVERIFY(link->font().underline());
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
    }
    for (QWidget* w :
         {static_cast<QWidget*>(f.aboutPicture()), static_cast<QWidget*>(f.configurationPicture()),
          static_cast<QWidget*>(f.broadcastingPicture()),
          static_cast<QWidget*>(f.information()->homePageLink()),
          static_cast<QWidget*>(f.information()->mailLink())})
        QCOMPARE(w->cursor().shape(), Qt::PointingHandCursor);
}

void WindowTest::panelSwitching() {
    FormRig rig;
    MainWindow& f = rig.start();
    // The window is never shown in this test; shownParts and click both work without that.
    QCOMPARE(shownParts(f), QString("-xxx---"));  // At start: information, About hidden.
    // In sequence, so each picture is clicked coming from each of the others.
    const struct {
        QWidget* picture;
        const char* shown;  // three pictures, three panels, the button strip
    } table[] = {
        {f.broadcastingPicture(), "xx---xx"},  {f.aboutPicture(), "-xxx---"},
        {f.configurationPicture(), "x-x-x--"}, {f.broadcastingPicture(), "xx---xx"},
        {f.configurationPicture(), "x-x-x--"}, {f.aboutPicture(), "-xxx---"},
    };
    // The rows build on each other. Starting from information, the six clicks go through the six
    // possible changes between three panels, so reordering or dropping a row loses one.
    for (const auto& row : table) {
        click(row.picture);
        QCOMPARE(shownParts(f), QString(row.shown));
    }
}

void WindowTest::reopensOnTheLastPanel() {
    FormRig rig;
    MainWindow& f = rig.start();
    f.receiver().showWindow();
    click(f.broadcastingPicture());
    // Applying is what hides the window here; showing it again must keep the editor open and not
    // fall back to information.
    f.receiver().applyProperties();
    QVERIFY(f.isHidden());
    f.receiver().showWindow();
    QVERIFY(f.isVisible());
    QCOMPARE(shownParts(f), QString("xx---xx"));
}

void WindowTest::closePicture_data() {
    QTest::addColumn<QList<QPoint>>("moves");
    QTest::addColumn<bool>("applied");
    QTest::newRow("plain click") << QList<QPoint>{} << true;
    // The picture is 13 by 17, so its pixels end at 12 and 16. The edge itself still counts as
    // inside: 13 and 17 apply, 14 and 18 do not.
    QTest::newRow("x = 13 still inside") << QList<QPoint>{{13, 8}} << true;
    QTest::newRow("y = 17 still inside") << QList<QPoint>{{6, 17}} << true;
    QTest::newRow("x = 14 left") << QList<QPoint>{{14, 8}} << false;
    QTest::newRow("y = 18 left") << QList<QPoint>{{6, 18}} << false;
    QTest::newRow("x = -1 left") << QList<QPoint>{{-1, 8}} << false;
    // Leaving cancels the press for good: the release at 6,8 is inside again and still applies
    // nothing.
    QTest::newRow("left and back") << QList<QPoint>{{30, 8}, {6, 8}} << false;
}

void WindowTest::closePicture() {
    QFETCH(QList<QPoint>, moves);
    QFETCH(bool, applied);
    FormRig rig;
    MainWindow& f = rig.start();
    f.receiver().showWindow();
    // Starting up has already stored the first defaults; without clearing, they would be compared
    // along with the apply's writes.
    rig.store.writeLog.clear();
    // Any button presses it.
    const Qt::MouseButton button = moves.isEmpty() ? Qt::RightButton : Qt::LeftButton;
    sendMouse(f.closePicture(), QEvent::MouseButtonPress, {6, 8}, button, button);
    QVERIFY(f.closePicture()->isPressed());
    QPoint last(6, 8);
    // The assignment in the argument remembers the latest point, so the release below happens
    // where the pointer last was.
    for (const QPoint& p : moves)
        sendMouse(f.closePicture(), QEvent::MouseMove, last = p, Qt::NoButton, button);
    sendMouse(f.closePicture(), QEvent::MouseButtonRelease, last, button, Qt::NoButton);
    QVERIFY(!f.closePicture()->isPressed());
    QCOMPARE(f.isHidden(), applied);
    // A cancelled press must store nothing at all, not merely leave the window open.
    QCOMPARE(rig.store.writeLog, applied ? kApplyWrites : std::vector<std::string>{});
}

void WindowTest::applyWritesInOrderAndHides() {
    FormRig rig;
    MainWindow& f = rig.start();
    f.receiver().showWindow();
    rig.store.writeLog.clear();
    f.properties()->tuneOnStartupBox()->setChecked(false);
    f.properties()->animateTrayBox()->setChecked(false);
    f.properties()->cardChoice()->buttons()->setItemIndex(3);
    f.properties()->onExitChoice()->setItemIndex(0);
    f.properties()->portChoice()->setItemIndex(1);
    f.properties()->volumeSlider()->setValue(9);
    // Counted after the slider was set, as moving it reaches the card at once. What follows then
    // measures the apply alone.
    const size_t operations = rig.operationCount();
    f.receiver().applyProperties();

    QCOMPARE(rig.store.writeLog, kApplyWrites);
    QCOMPARE(rig.stored("FMSystem"), 3);
    QCOMPARE(rig.stored("TuneOnStartup"), 0);
    QCOMPARE(rig.stored("RadioVolume"), 9);
    // Not changed by this test, yet written: an apply stores the untouched settings as well.
    QCOMPARE(rig.stored("FreqInNames"), 1);
    QCOMPARE(rig.stored("AnimTray"), 0);
    QCOMPARE(rig.stored("MuteOnExit"), 0);
    // Item 1 of the port choice stands for 0x20F. The store gets the port's number, not the item's
    // index.
    QCOMPARE(rig.stored("FMRadioPort"), 0x20F);
    QCOMPARE(rig.state.Card.load(), 3);
    // QCOMPARE wants both sides of the same type, hence the cast.
    QCOMPARE(rig.state.Port.load(), uint16_t(0x20F));
    QCOMPARE(rig.state.TuneOnStartup, 0);
    QCOMPARE(rig.state.MuteOnExit, 0);
    QVERIFY(f.isHidden());
    // Nothing is tuned, muted or re-initialised.
    QCOMPARE(rig.operationCount(), operations);
}

void WindowTest::leavingAChoiceTakesEffectBeforeApply() {
    FormRig rig;
    MainWindow& f = rig.start();
    f.receiver().showWindow();
    click(f.configurationPicture());
    // Focus events arrive only in the active window, and the exit handlers under test depend on
    // them.
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));

    // Picking Zoltrix changes nothing until the focus leaves the choice for the slider.
    QTest::mouseClick(f.properties()->cardChoice()->buttons()->button(3), Qt::LeftButton, {},
                      {5, 6});
    QCOMPARE(f.properties()->cardChoice()->buttons()->itemIndex(), 3);
    QVERIFY(f.properties()->cardChoice()->buttons()->button(3)->hasFocus());
    // The choice shows item 3 and has the focus, but the card in use is still 0.
    QCOMPARE(rig.state.Card.load(), 0);
    // Moving the focus to another control of the same window is the exit that takes the picked
    // card over.
    f.properties()->volumeSlider()->setFocus();
    QCOMPARE(rig.state.Card.load(), 3);
    f.properties()->volumeSlider()->setValue(9);
    // The volume goes to card 3 just taken over, at port 0x350, which has not been changed yet.
    QCOMPARE(rig.lastOperation(), expectedOperation(3, 0x350, rig.state.StereoWanted, 0,
                                                    [](CardDispatch& d) { d.SetVolume(9); }));

    QTest::mouseClick(f.properties()->portChoice()->button(2), Qt::LeftButton, {}, {5, 6});
    QCOMPARE(rig.state.Port.load(), uint16_t(0x350));
    click(f.broadcastingPicture());  // switching panels leaves the choice too
    QCOMPARE(rig.state.Port.load(), uint16_t(0x30C));
    // The log is not cleared in this test, so the count still includes the nine writes from
    // starting up; a tenth would mean that leaving a choice had stored something.
    QCOMPARE(rig.store.writeLog.size(), size_t(9));  // nothing stored: only the first defaults

    // The window going away (no new focus widget) is no exit.
    click(f.configurationPicture());
    QTest::mouseClick(f.properties()->cardChoice()->buttons()->button(1), Qt::LeftButton, {},
                      {5, 6});
    QCOMPARE(f.properties()->cardChoice()->buttons()->itemIndex(), 1);
    f.hide();
    // Item 1 was picked but the window went away first, so the card taken over earlier stays.
    QCOMPARE(rig.state.Card.load(), 3);
}

void WindowTest::anotherWindowTakingTheFocusIsNoExit() {
    FormRig rig;
    MainWindow& f = rig.start();
    f.receiver().showWindow();
    click(f.configurationPicture());
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QTest::mouseClick(f.properties()->cardChoice()->buttons()->button(3), Qt::LeftButton, {},
                      {5, 6});
    QTest::mouseClick(f.properties()->portChoice()->button(1), Qt::LeftButton, {}, {5, 6});
    QCOMPARE(rig.state.Port.load(), uint16_t(0x350));
    QCOMPARE(rig.state.Card.load(), 3);  // left for the port choice
    QVERIFY(f.properties()->portChoice()->button(1)->hasFocus());

    // An error box or any other window taking the focus leaves the window, not the choice:
    // the port shown there is not taken.
    QWidget other;
    // Gives the other window a real focus widget, unlike the hide() case, where no widget takes
    // over.
    auto* field = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    field->setFocus();
    // Makes sure the focus has really moved; otherwise the unchanged port below would prove
    // nothing.
    QVERIFY(field->hasFocus());
    QCOMPARE(rig.state.Port.load(), uint16_t(0x350));
    other.close();
}

void WindowTest::links() {
    FormRig rig;
    MainWindow& f = rig.start();
    std::vector<QString> started, shown;
    bool startWorks = true;
    // The launcher's three hooks are replaced, so no program is started and no message appears.
    // This one is fixed to false so that the result is the same when the tests run as root.
    f.information()->launcher()->setRunningAsRoot([] { return false; });
    f.information()->launcher()->setStart([&](const QUrl& url) {
        // Fully encoded text keeps %20 visible; the default form could show a plain space and hide
        // a missing encoding.
        started.push_back(url.toString(QUrl::FullyEncoded));
        // Captured by reference, so the change further down makes the same hook report failure.
        return startWorks;
    });
    f.information()->launcher()->setShowAddress([&](const QString& a) { shown.push_back(a); });

    click(f.information()->homePageLink());
    click(f.information()->mailLink());
    QCOMPARE(started, (std::vector<QString>{"https://kelvari.test",
                                            "mailto:mail@kelvari.test?subject=Kelvari%203.1"}));
    QVERIFY(shown.empty());
    // An address that has no scheme is a web address; a subject is encoded whole.
    QCOMPARE(LinkLauncher::webUrl("kelvari.test").toString(), QString("http://kelvari.test"));
    // & and = inside the subject become %26 and %3D; left as they are, "y=z" would read as a
    // second field of the link.
    QCOMPARE(LinkLauncher::mailUrl("a@b.test", "x&y=z ?").toString(QUrl::FullyEncoded),
             QString("mailto:a@b.test?subject=x%26y%3Dz%20?"));

    // No opener could be started: the address is shown instead.
    startWorks = false;
    click(f.information()->mailLink());
    // The user is shown the plain address, not the mailto link with its subject.
    QCOMPARE(shown, std::vector<QString>{kMailAddress});
}

void WindowTest::linksAsRootShowTheAddress() {
    FormRig rig;
    MainWindow& f = rig.start();
    std::vector<QString> shown;
    int started = 0;
    f.information()->launcher()->setRunningAsRoot([] { return true; });
    // Counts the call and reports success, so an address in shown cannot come from the fallback
    // for a failed start.
    f.information()->launcher()->setStart([&](const QUrl&) { return ++started, true; });
    f.information()->launcher()->setShowAddress([&](const QString& a) { shown.push_back(a); });
    // Calls the panel's handlers directly: the decision about root is under test here, the clicks
    // are covered by links().
    f.information()->openHomePage();
    f.information()->startMail();
    QCOMPARE(started, 0);
    QCOMPARE(shown, (std::vector<QString>{kHomePage, kMailAddress}));
}

// Generates main() with a QApplication, which widgets need. The .moc include after it supplies the
// meta-object code for the Q_OBJECT class defined in this source.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
