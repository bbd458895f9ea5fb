// The sound through the real window: the fourth panel and its choices, Record and Sleep in the
// tray menu, over the fake sound devices.
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <filesystem>

#include "app/tray/status_icon.h"
#include "app/tray/status_notifier_item.h"
#include "app/tray/tray.h"
#include "app/widgets/artwork.h"
#include "app/widgets/picture_button.h"
#include "app/window/sound_panel.h"
#include "core/radio_sound.h"
#include "form_rig.h"
#include "support/fake_sound_system.h"

using namespace kelvari;
using namespace std::chrono_literals;

namespace {

// The sound rig: the window with the fake devices and a music folder of its own.
struct SoundFormRig : FormRig {
    // Declared before devices, which is built on a reference to it, and so destroyed after it.
    FakeSoundWorld world;
    FakeSoundSystem devices{world};
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folders, so the clean-up deletes only this run's recordings.
    std::filesystem::path music =
        std::filesystem::temp_directory_path() /
        ("kelvari-sound-form-" + std::to_string(QCoreApplication::applicationPid()));
    SoundFormRig() {
        world.readTakes = 1ms;
        soundSystem = &devices;
        // The folder is looked up through this rig at each call, so the rig has to outlive
        // whatever may still ask for it.
        musicFolder = [this] { return music.string(); };
    }
    ~SoundFormRig() {
        // The window's forwarder uses the fake devices, which go first otherwise.
        form.reset();
        // Comes after the window is gone, so nothing records into the folder while it is deleted.
        // A folder that was never made is no error here.
        std::filesystem::remove_all(music);
    }
};

// Returns the text of each visible message box and closes it, so a second call reports only boxes
// opened since. Comparing the result with a one-entry list therefore also checks that exactly one
// message came.
QStringList openSoundMessages() {
    QStringList texts;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            texts << box->text();
            box->close();
        }
    return texts;
}

}  // namespace

class SoundFormTest : public QObject {
    Q_OBJECT
  private slots:
    void theSoundPanelIsReachedLikeTheOthersAndMovesNothing();
    void theChoicesShowWhatIsStoredAndTheApplyStoresThem();
    void sleepInTheTrayMenuCountsDownInTheHint();
    void recordInTheTrayMenuIsMarkedWhileRecording();
};

void SoundFormTest::theSoundPanelIsReachedLikeTheOthersAndMovesNothing() {
    SoundFormRig rig;
    MainWindow& f = rig.start();
    f.show();
    f.showInformationPanel();
    // Where everything stood on the three panels before the fourth came.
    std::map<QWidget*, QRect> before;
    // Only direct children are taken, as their geometry is in the window's own coordinates. The
    // sound picture and panel are left out because the test compares everything else with its
    // place before the fourth panel showed.
    for (QWidget* w : f.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != f.soundPicture() && w != f.soundPanel()) before[w] = w->geometry();
    QTest::mouseClick(f.soundPicture(), Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(f.soundPanel()->isVisible());
    QVERIFY(!f.soundPicture()->isVisible());
    QVERIFY(!f.properties()->isVisible());
    QVERIFY(!f.information()->isVisible());
    QVERIFY(f.aboutPicture()->isVisible() && f.configurationPicture()->isVisible() &&
            f.broadcastingPicture()->isVisible());
    for (const auto& [w, place] : before) QCOMPARE(w->geometry(), place);
    // Back by the others' pictures, and on each panel clear of everything else.
    f.showPropertiesPanel();
    QVERIFY(!f.soundPanel()->isVisible());
    QVERIFY(f.soundPicture()->isVisible());
    QVERIFY(artwork::backgroundRegion().contains(f.soundPicture()->geometry()));
    for (auto show : {&MainWindow::showInformationPanel, &MainWindow::showPropertiesPanel,
                      &MainWindow::showEditorPanel}) {
        (f.*show)();
        // Hidden widgets may share the picture's place, as only one panel shows at a time. The
        // background and anything filling the whole window would always intersect it, so they are
        // skipped too.
        for (QWidget* w : f.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w != f.soundPicture() && w->isVisible() && w->geometry() != f.rect() &&
                w != f.background())
                QVERIFY2(!w->geometry().intersects(f.soundPicture()->geometry()),
                         w->metaObject()->className());
    }
}

void SoundFormTest::theChoicesShowWhatIsStoredAndTheApplyStoresThem() {
    SoundFormRig rig;
    // Each entry pairs the device name, which is stored, with the description, which the choice
    // displays.
    rig.world.captureDevices = {{"hw:CARD=Radio,DEV=0", "USB Radio, USB Audio"}};
    rig.world.playbackDevices = {{"hw:CARD=PCH,DEV=0", "HDA Intel PCH, ALC892 Analog"}};
    rig.store.values[kAudioSource] = std::string("hw:CARD=Radio,DEV=0");
    MainWindow& f = rig.start();
    f.show();
    f.showSoundPanel();
    SoundPanel* panel = f.soundPanel();
    // The stored device, by its description; the output as the default.
    QCOMPARE(panel->sourceChoice()->currentText(), QString("USB Radio, USB Audio"));
    QCOMPARE(panel->source(), std::string("hw:CARD=Radio,DEV=0"));
    // Neither an output nor a format is in the store, so both choices show their defaults.
    QCOMPARE(panel->outputChoice()->currentText(), QString("System default"));
    QCOMPARE(panel->formatChoice()->currentText(), QString("FLAC"));

    // A typed name the system does not list, and "None".
    panel->outputChoice()->setEditText("plughw:1,0");
    // findText gives -1 for a text that is not offered, which would leave nothing chosen; the
    // stored values checked below would then differ.
    panel->sourceChoice()->setCurrentIndex(panel->sourceChoice()->findText("None"));
    panel->formatChoice()->setCurrentIndex(panel->formatChoice()->findText("Ogg Vorbis"));
    f.receiver().applyProperties();
    // Fixed choices are stored as short keys ("None" as none, "Ogg Vorbis" as ogg), while a typed
    // device name is stored as it stands.
    QCOMPARE(rig.storedString(kAudioSource), std::string("none"));
    QCOMPARE(rig.storedString(kAudioOutput), std::string("plughw:1,0"));
    QCOMPARE(rig.storedString(kRecordFormat), std::string("ogg"));
    QVERIFY(!f.receiver().sound().forwarding());

    // A second start on the same store: the choices now have to come from what was stored. The
    // typed output must show again although playbackDevices does not list it.
    rig.restart();
    rig.form->show();
    rig.form->showSoundPanel();
    QCOMPARE(rig.form->soundPanel()->sourceChoice()->currentText(), QString("None"));
    QCOMPARE(rig.form->soundPanel()->outputChoice()->currentText(), QString("plughw:1,0"));
    QCOMPARE(rig.form->soundPanel()->formatChoice()->currentText(), QString("Ogg Vorbis"));
}

void SoundFormTest::sleepInTheTrayMenuCountsDownInTheHint() {
    SoundFormRig rig;
    MainWindow& f = rig.start();
    QMenu* sleep = f.tray()->sleepMenu();
    QCOMPARE(f.tray()->sleepItem()->menu(), sleep);
    QStringList offered;
    for (QAction* a : sleep->actions()) offered << a->text();
    QCOMPARE(offered, (QStringList{"Off", "15 minutes", "30 minutes", "60 minutes", "90 minutes"}));
    // The actions are found by object name, "sleep" and the minutes, with sleep0 for Off.
    QVERIFY(sleep->findChild<QAction*>("sleep0")->isChecked());
    sleep->findChild<QAction*>("sleep30")->trigger();
    QCOMPARE(f.receiver().sleepTimer().minutes(), 30);
    QVERIFY(sleep->findChild<QAction*>("sleep30")->isChecked());
    QVERIFY(!sleep->findChild<QAction*>("sleep0")->isChecked());
    // Read right after the trigger, while the full 30 minutes are still left.
    QVERIFY(f.tray()->icon()->hint().endsWith("Sleep in 30 min"));
    sleep->findChild<QAction*>("sleep0")->trigger();
    QVERIFY(!f.receiver().sleepTimer().active());
    QVERIFY(!f.tray()->icon()->hint().contains("Sleep"));
}

void SoundFormTest::recordInTheTrayMenuIsMarkedWhileRecording() {
    SoundFormRig rig;
    MainWindow& f = rig.start();
    QAction* record = f.tray()->recordItem();
    QCOMPARE(menuTag(record), int(TagRecord));
    // Nothing to record from: said so, in a box that does not hold up the tray.
    record->trigger();
    QCOMPARE(openSoundMessages(),
             QStringList{"Automatic: none for this card: choose a capture device in the Sound "
                         "panel to record."});
    // The panel says the same of Automatic.
    f.showSoundPanel();
    QCOMPARE(f.soundPanel()->automaticLine()->toolTip(), QString("Automatic: none for this card"));
    QVERIFY(!menuChecked(record));

    // Written straight to the store, so it takes the restart below for the window to work with
    // this source.
    rig.store.values[kAudioSource] = std::string("hw:1,0");
    MainWindow& g = rig.restart();
    g.tray()->recordItem()->trigger();
    QVERIFY(menuChecked(g.tray()->recordItem()));
    // A copy of the path, as it is needed at the end, once the recording has stopped.
    const std::string path = g.receiver().sound().recordingPath();
    QCOMPARE(std::filesystem::path(path).parent_path(), rig.music);
    // Signs beside the mark: the icon's dot, the hint's line, the sound panel's line in red.
    StatusIcon* icon = g.tray()->icon();
    QVERIFY(icon->recording());
    // Tray hosts prefer an icon name to pixels when given both, so the name has to be empty for
    // the dot to show.
    QVERIFY2(icon->busItem()->iconName().isEmpty(), "the dotted picture goes as pixels");
    const QString file = QString::fromStdString(std::filesystem::path(path).filename().string());
    QVERIFY2(icon->hint().endsWith("Recording 0:00 into " + file), qPrintable(icon->hint()));
    g.showSoundPanel();
    QLabel* line = g.soundPanel()->folderLine();
    QCOMPARE(line->toolTip(), "Recording 0:00 into " + file);
    QVERIFY(line->styleSheet().contains("color"));
    if (const QString keep = qEnvironmentVariable("KELVARI_SCREENSHOT_DIR"); !keep.isEmpty()) {
        QDir().mkpath(keep);
        g.show();
        g.grab().save(keep + QStringLiteral("/recording-sound-panel.png"));
        // Room for four cells of 48 with gaps of 8, 216 wide. The icons start at x 0, 24, 54 and
        // 94, so the last ends at 142, well inside.
        QImage dots(4 * 48 + 3 * 8, 48, QImage::Format_ARGB32_Premultiplied);
        dots.fill(0xFF404040);
        QPainter p(&dots);
        int x = 0;
        for (int px : {16, 22, 32, 48}) {
            p.drawImage(x, 0, artwork::trayIconImage(2, px, true));
            x += px + 8;
        }
        // Painting has to end before the image is saved.
        p.end();
        dots.save(keep + QStringLiteral("/recording-icon.png"));
    }
    // Gives the recording time to take in some sound, so the file checked at the end is not empty.
    QTest::qWait(30);
    // The source going away ends it with a message, and the mark goes.
    {
        // The fake world is shared with the thread that reads the sound, hence the lock. Its block
        // ends before the wait below, so that reading can go on and run into the missing device.
        std::lock_guard lock(rig.world.mutex);
        rig.world.captureVanishesAt = rig.world.reads;
    }
    // The end is noticed while the event loop runs, not at once, so this polls instead of checking
    // a single time.
    QTRY_VERIFY(!menuChecked(g.tray()->recordItem()));
    QCOMPARE(openSoundMessages(), QStringList{"The sound source 'hw:1,0' stopped: No such device"});
    QVERIFY(!icon->recording());
    QVERIFY(!icon->hint().contains("Recording"));
    QCOMPARE(line->toolTip().toStdString(), rig.music.string());
    // What was recorded before the source went away stays on disk.
    QVERIFY(std::filesystem::file_size(path) > 0);
}

QTEST_MAIN(SoundFormTest)
#include "sound_form_test.moc"
