#include "app/window/main_window.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <iterator>
#include <memory>

#include "app/desktop/sway_ipc.h"
#include "app/exit_signals.h"
#include "app/tray/tray.h"
#include "app/widgets/artwork.h"
#include "app/widgets/picture_button.h"
#include "app/widgets/ui_fonts.h"
#include "app/window/close_picture.h"
#include "app/window/information_panel.h"
#include "app/window/message_boxes.h"
#include "app/window/panel_support.h"
#include "app/window/properties_panel.h"
#include "app/window/sound_panel.h"
#include "app/window/station_editor.h"
#include "app/window/window_shape.h"
#include "core/radio_state.h"
#include "core/tuning.h"
#include "drivers/card_family.h"
#include "platform/project_info.h"
#include "platform/sound/recording_names.h"

namespace kelvari {
namespace {

// The background picture, drawn when first painted and again for a new pixel ratio; outside
// the outline it is transparent.
class BackgroundPicture : public QWidget {
  public:
    explicit BackgroundPicture(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

  protected:
    void paintEvent(QPaintEvent*) override {
        const qreal dpr = devicePixelRatioF();
        if (picture_.isNull() || picture_.devicePixelRatio() != dpr)
            picture_ = cutOutPicture(artwork::background(dpr), qRgb(0, 0, 0));
        QPainter(this).drawImage(QPoint(0, 0), picture_);
    }

  private:
    QImage picture_;
};

}  // namespace

MainWindow::MainWindow(Receiver& receiver, WindowDeps deps, QWidget* owner)
    : QWidget(owner), receiver_(receiver), deps_(std::move(deps)) {
    if (!deps_.errorBox) deps_.errorBox = showErrorBoxWithoutWaiting;

    setWindowTitle(QString::fromUtf8(kWindowCaption));
    WindowShaper::makeShapedWindow(this);
    setFixedSize(artwork::kBackgroundSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    tray_ = new Tray(receiver_, this);
    scanTimer_ = new QTimer(this);
    scanTimer_->setInterval(700);
    connect(scanTimer_, &QTimer::timeout, this, [this] { receiver_.scanTick(); });

    // Both ticks run from the moment the controls exist, before the start-up sequence.
    tray_->startTick();
    scanTimer_->start();
}

MainWindow::~MainWindow() {
    // Recordings still finishing report to nobody once the window has gone.
    receiver_.detachView();
    // The panels call the receiver (a focus change while they go may reach it): they go first.
    delete tray_;
    delete editor_;
    delete properties_;
    delete soundPanel_;
    delete information_;
}

MainWindow& MainWindow::built() {
    if (!built_) build();
    return *this;
}

void MainWindow::setVisible(bool visible) {
    // Made before the window is shown, so it never appears half built or uncut.
    if (visible && !built_) build();
    const bool wasVisible = isVisible();
    if (!visible && wasVisible) keepPlace();
    QWidget::setVisible(visible);
    if (visible && !wasVisible) restorePlace();
}

// A Wayland compositor places a window anew at every show and ignores where the program moves
// it; sway's IPC can tell where the user left it and put it back there.
void MainWindow::keepPlace() {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")) || !swayAvailable())
        return;
    if (const auto place = swayWindowPlace(windowTitle())) keptPlace_ = *place;
}

void MainWindow::restorePlace() {
    if (!keptPlace_) return;
    swayCommandOnceMapped(
        this, swayCriteria(windowTitle()) + QStringLiteral(" move absolute position %1 %2")
                                                .arg(keptPlace_->x())
                                                .arg(keptPlace_->y()));
}

void MainWindow::build() {
    built_ = true;
    useApplicationIcon();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFocusPolicy(Qt::ClickFocus);
    setFont(fontWithPixelSize(QStringLiteral("MS Sans Serif"), 11));

    background_ = place(new BackgroundPicture(this), 0, 0, 355, 388);
    // Below everything, also what was put on the window before it was built.
    background_->lower();
    versionLabel_ = new QLabel(QString::fromUtf8(kVersionText), this);
    versionLabel_->setTextFormat(Qt::PlainText);
    {
        // Bold Arial of an 18 pixel cell, made smaller where a stand-in draws it wider than
        // the label's 46 pixels.
        QFont f = fontWithCellHeight(QStringLiteral("Arial"), 18, true);
        while (f.pixelSize() > 8 &&
               QFontMetrics(f).horizontalAdvance(QString::fromUtf8(kVersionText)) > 46)
            f.setPixelSize(f.pixelSize() - 1);
        versionLabel_->setFont(f);
        QPalette black = versionLabel_->palette();
        black.setColor(QPalette::WindowText, Qt::black);
        versionLabel_->setPalette(black);
    }
    place(versionLabel_, 79, 79, 46, 18);
    // A few pixels in from the outline, not on it.
    closePicture_ = new ClosePicture(this);
    closePicture_->move(333, 109);
    // The panel pictures stand on one line: their bottoms at 368.
    aboutPicture_ = makeAboutPicture(this);
    aboutPicture_->move(117, 345);
    aboutPicture_->hide();
    configurationPicture_ = makeConfigurationPicture(this);
    configurationPicture_->move(157, 349);
    broadcastingPicture_ = makeBroadcastingPicture(this);
    broadcastingPicture_->move(244, 338);
    // The fourth panel's picture, in the title's free corner: nothing else moves for it.
    soundPicture_ = makeSoundPicture(this);
    soundPicture_->move(160, 80);

    information_ = new InformationPanel(deps_.portGrant, this);
    properties_ = new PropertiesPanel(receiver_, this);
    editor_ = new StationEditor(receiver_, this);
    const ReceiverDeps& receiving = receiver_.deps();
    soundPanel_ =
        new SoundPanel(receiving.soundSystem,
                       receiving.musicFolder ? receiving.musicFolder() : userMusicFolder(), this);

    // What the controls would have shown had they existed, set before their handlers are
    // connected: nothing runs for it.
    const NotBuilt& n = notBuilt_;
    information_->showSystemLine(n.systemLine);
    properties_->showValues(n.properties);
    soundPanel_->showValues(n.properties.audioSource, n.properties.audioOutput);
    soundPanel_->showRecordFormat(n.properties.recordFormat);
    soundPanel_->showRecordingLine(n.recordingLine);
    if (!n.automaticSource.empty()) soundPanel_->showAutomaticSource(n.automaticSource);
    properties_->setVolumePosition(n.volume);
    properties_->showVolumePercent(n.volumePercent);
    editor_->setDialScale(n.dialMax, n.dialArrowStep, n.dialPageStep, n.dial);
    if (n.readoutKhz) editor_->showDialReadout(n.dialPercent, *n.readoutKhz);
    editor_->setSlotNumber(n.slot);
    editor_->setNameBoxText(n.nameBox);
    editor_->showNameSuggestion(n.nameSuggestion);
    editor_->showStationRds(n.stationRds);
    properties_->showRadioDevices(n.radioDevices);
    editor_->showStereo(n.stereo);
    editor_->setScanButtonsEnabled(n.scanButtonsEnabled);
    properties_->connectHandlers();
    editor_->connectHandlers();

    shaper_ = new WindowShaper(this);
    shaper_->addDragSurface(background_);

    connect(aboutPicture_, &PictureButton::clicked, this, [this] { showInformationPanel(); });
    connect(configurationPicture_, &PictureButton::clicked, this,
            [this] { showPropertiesPanel(); });
    connect(broadcastingPicture_, &PictureButton::clicked, this, [this] { showEditorPanel(); });
    connect(soundPicture_, &PictureButton::clicked, this, [this] { showSoundPanel(); });
    connect(closePicture_, &ClosePicture::clicked, this, [this] { receiver_.applyProperties(); });
}

void MainWindow::switchPanel(QWidget* picture) {
    // The focus must not stay on a control that is about to be hidden: Qt would pass it along
    // the tab chain.
    setFocus();
    for (QWidget* p :
         {static_cast<QWidget*>(aboutPicture_), static_cast<QWidget*>(configurationPicture_),
          static_cast<QWidget*>(broadcastingPicture_), static_cast<QWidget*>(soundPicture_)})
        p->setVisible(p != picture);
    information_->setVisible(picture == aboutPicture_);
    properties_->setVisible(picture == configurationPicture_);
    editor_->setShown(picture == broadcastingPicture_);
    soundPanel_->setVisible(picture == soundPicture_);
}

void MainWindow::showInformationPanel() { switchPanel(built().aboutPicture_); }
void MainWindow::showPropertiesPanel() {
    switchPanel(built().configurationPicture_);
    // The radio devices present now.
    receiver_.listRadioDevices();
}
void MainWindow::showEditorPanel() { switchPanel(built().broadcastingPicture_); }
void MainWindow::showSoundPanel() { switchPanel(built().soundPicture_); }

void MainWindow::applyShape() {
    built();
    shaped_ = true;
    shaper_->setMaskColour(qRgb(0, 0, 0));
    // The mask is cut from the picture at ratio 1: the window's own pixels.
    shaper_->setPicture(artwork::background(1.0));
    shaper_->setActive(true);
}

void MainWindow::showEvent(QShowEvent* event) {
    // Before the window reaches the screen.
    if (!shaped_) applyShape();
    QWidget::showEvent(event);
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && built_ && isActiveWindow()) applyShape();
    QWidget::changeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // A close from the window manager takes the exit item's path too.
    receiver_.quit();
}

// ---- The receiver's view ----

void MainWindow::setDialPosition(int position) {
    if (built_) return editor_->setDialPosition(position);
    position = std::clamp(position, kDialMin, notBuilt_.dialMax);
    if (position == notBuilt_.dial) return;
    notBuilt_.dial = position;
    receiver_.dialMoved(position);
}

void MainWindow::setScanButtonsEnabled(bool enabled) {
    if (built_) return editor_->setScanButtonsEnabled(enabled);
    notBuilt_.scanButtonsEnabled = enabled;
}

void MainWindow::showWindow() {
    show();
    // Over the windows that cover it, as far as the desktop lets a program ask for that.
    raise();
    activateWindow();
}
void MainWindow::hideWindow() { hide(); }

void MainWindow::runLater(std::function<void()> action) {
    QTimer::singleShot(0, this, std::move(action));
}

void MainWindow::stopTicks() {
    tray_->stopTick();
    scanTimer_->stop();
}

void MainWindow::finishExit() {
    // With the display gone there is no window left to close.
    if (!displayLost()) close();
    emit exitFinished();
}

void MainWindow::showError(const std::string& text) { deps_.errorBox(kErrorBoxTitle, text); }

void MainWindow::showSystemLine(const std::string& text) {
    if (built_) return information_->showSystemLine(text);
    notBuilt_.systemLine = text;
}

PropertiesShown MainWindow::propertiesShown() const {
    if (!built_) return notBuilt_.properties;
    PropertiesShown shown = properties_->shown();
    shown.audioSource = soundPanel_->source();
    shown.audioOutput = soundPanel_->output();
    shown.recordFormat = soundPanel_->recordFormat();
    return shown;
}

void MainWindow::showProperties(const PropertiesShown& shown) {
    if (built_) {
        soundPanel_->showValues(shown.audioSource, shown.audioOutput);
        soundPanel_->showRecordFormat(shown.recordFormat);
        return properties_->showValues(shown);
    }
    // The choices show an index above their last item as the last item, a negative one as none.
    const auto choice = [](int index, int count) {
        return index < 0 ? -1 : std::min(index, count - 1);
    };
    notBuilt_.properties = shown;
    notBuilt_.properties.cardChoice = offeredCard(offeredIndexOf(shown.cardChoice));
    notBuilt_.properties.portChoice = choice(shown.portChoice, int(std::size(PortTable)));
    notBuilt_.properties.onExitChoice = choice(shown.onExitChoice, 2);
}

void MainWindow::setVolumePosition(int position) {
    if (built_) return properties_->setVolumePosition(position);
    position = std::clamp(position, 0, kVolumePositions);
    if (position == notBuilt_.volume) return;
    notBuilt_.volume = position;
    receiver_.volumeMoved(position);
}

void MainWindow::showVolumePercent(int percent) {
    if (built_) return properties_->showVolumePercent(percent);
    notBuilt_.volumePercent = percent;
}

int MainWindow::dialPosition() const { return built_ ? editor_->dialPosition() : notBuilt_.dial; }

void MainWindow::setDialScale(int maximum, int arrowStep, int pageStep, int position) {
    if (built_) return editor_->setDialScale(maximum, arrowStep, pageStep, position);
    notBuilt_.dialMax = maximum;
    notBuilt_.dialArrowStep = arrowStep;
    notBuilt_.dialPageStep = pageStep;
    notBuilt_.dial = position;
}

void MainWindow::showDialReadout(int percent, int kilohertz) {
    if (built_) return editor_->showDialReadout(percent, kilohertz);
    notBuilt_.dialPercent = percent;
    notBuilt_.readoutKhz = kilohertz;
}

int MainWindow::editorSlot() const { return built_ ? editor_->slotNumber() : notBuilt_.slot; }

void MainWindow::setEditorSlot(int slot) {
    if (built_) return editor_->setSlotNumber(slot);
    // The arrows set the position, then the box's text: the text's change is the one event.
    slot = std::clamp(slot, 1, StationTable::kSlots);
    if (slot == notBuilt_.slot) return;
    notBuilt_.slot = slot;
    receiver_.editorSlotChanged(slot);
}

std::string MainWindow::nameBoxText() const {
    return built_ ? editor_->nameBoxText() : notBuilt_.nameBox;
}

void MainWindow::setNameBoxText(const std::string& text) {
    if (built_) return editor_->setNameBoxText(text);
    notBuilt_.nameBox = text;
}

void MainWindow::showStereo(bool stereo) {
    if (built_) return editor_->showStereo(stereo);
    notBuilt_.stereo = stereo;
}

void MainWindow::showMuted(bool muted) { tray_->showMuted(muted); }
void MainWindow::showTrayPicture(int picture) { tray_->showPicture(picture); }
void MainWindow::showTrayHint(const std::string& text) { tray_->showHint(text); }

void MainWindow::showRadioDevices(const std::vector<RadioDeviceEntry>& devices) {
    if (built_) return properties_->showRadioDevices(devices);
    notBuilt_.radioDevices = devices;
}

void MainWindow::showNameSuggestion(const std::string& name) {
    if (built_) return editor_->showNameSuggestion(name);
    notBuilt_.nameSuggestion = name;
}

void MainWindow::showStationRds(const std::optional<StationRds>& rds) {
    if (built_) return editor_->showStationRds(rds);
    notBuilt_.stationRds = rds;
}

void MainWindow::showStationItem(int slot, const std::string& caption, bool visible) {
    tray_->showStationItem(slot, caption, visible);
}

void MainWindow::markStationItem(int slot) { tray_->markStationItem(slot); }

void MainWindow::showRecording(bool recording) { tray_->showRecording(recording); }
void MainWindow::showSleep(int minutes) { tray_->showSleep(minutes); }

void MainWindow::showAutomaticSource(const std::string& text) {
    if (built_) return soundPanel_->showAutomaticSource(text);
    notBuilt_.automaticSource = text;
}

void MainWindow::showRecordingLine(const std::string& line) {
    if (built_) return soundPanel_->showRecordingLine(line);
    notBuilt_.recordingLine = line;
}

void MainWindow::showSoundMessage(const std::string& text) {
    showWarningWithoutWaiting(kErrorBoxTitle, text);
}

bool MainWindow::signalMeterShown() const { return built_ && isVisible() && editor_->isVisible(); }

void MainWindow::showSignal(std::optional<SignalReading> reading) {
    if (built_) editor_->showSignal(reading);
}

void MainWindow::showStationsFound(const std::string& summary) {
    showInformationWithoutWaiting(kErrorBoxTitle, summary);
}

}  // namespace kelvari
