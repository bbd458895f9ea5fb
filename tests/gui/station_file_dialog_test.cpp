// The station lists dialog through the tray menu's item, with the file dialog stood in for: the
// stations exported to a CSV file, imported from one replacing them or into the free slots, and
// a bad line that imports nothing and says where.
#include "app/window/station_file_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <fstream>
#include <sstream>

#include "form_rig.h"
#include "support/temp_folder.h"

using namespace kelvari;

class StationFileDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void exportsTheStationsToTheFileChosen();
    void importsReplacingOrFillingAndABadLineImportsNothing();
};

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

StationFileDialog* openDialog(MainWindow& f, const QString& file) {
    f.tray()->stationFilesItem()->trigger();
    StationFileDialog* dialog = f.tray()->stationFileDialog();
    dialog->setFileChooser([file](bool) { return file; });
    return dialog;
}

}  // namespace

void StationFileDialogTest::exportsTheStationsToTheFileChosen() {
    TempFolder folder;
    FormRig rig;
    rig.putStation(2, "Jazz", 101700000, 1);
    MainWindow& f = rig.start();
    const std::string path = folder.file("list.csv");
    StationFileDialog* dialog = openDialog(f, QString::fromStdString(path));
    QVERIFY(dialog->isVisible());
    dialog->exportButton()->click();
    QCOMPARE(QString::fromStdString(readAll(path)),
             QString("slot,name,frequency_mhz,stereo\n2,Jazz,101.7,1\n"));
    QCOMPARE(dialog->message()->text(),
             QString::fromStdString("the stations were written to " + path));

    // None chosen: nothing happens.
    dialog->setFileChooser([](bool) { return QString(); });
    dialog->message()->clear();
    dialog->exportButton()->click();
    QVERIFY(dialog->message()->text().isEmpty());
}

void StationFileDialogTest::importsReplacingOrFillingAndABadLineImportsNothing() {
    // Slot 2 holds Jazz; fill puts the file's stations into the free slots from 1.
    const struct {
        const char* file;
        bool fill;
        std::vector<int> used;  // the slots used afterwards
        const char* message;    // what it says after the file's path, or the whole refusal
    } cases[] = {
        {"slot,name,frequency_mhz,stereo\n4,Rock,95.1,0\n", false, {4}, nullptr},
        {"slot,name,frequency_mhz,stereo\n4,Rock,95.1,0\n", true, {1, 2}, nullptr},
        {"slot,name,frequency_mhz,stereo\n4,Rock,95.1,0\n5,Bad,120,1\n",
         false,
         {2},
         ", line 3: the frequency is 65.8 to 108 (MHz), not '120'"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const std::string path = folder.file("in.csv");
        std::ofstream(path) << c.file;
        FormRig rig;
        rig.putStation(2, "Jazz", 101700000, 1);
        MainWindow& f = rig.start();
        StationFileDialog* dialog = openDialog(f, QString::fromStdString(path));
        (c.fill ? dialog->fillChoice() : dialog->replaceChoice())->setChecked(true);
        dialog->importButton()->click();
        // Stored, and shown in the tray menu.
        std::vector<int> used, shown;
        for (int slot = 1; slot <= StationTable::kSlots; ++slot) {
            if (rig.receiver->stations().slot(slot).Used) used.push_back(slot);
            if (f.tray()->stationItem(slot)->isVisible()) shown.push_back(slot);
        }
        QCOMPARE(used, c.used);
        QCOMPARE(shown, c.used);
        const QString message = dialog->message()->text();
        if (c.message)
            QCOMPARE(message, QString::fromStdString("Nothing was imported: " + path + c.message));
        else
            QVERIFY2(message.endsWith(QString::fromStdString(" from " + path)),
                     qPrintable(message));
    }
}

QTEST_MAIN(StationFileDialogTest)
#include "station_file_dialog_test.moc"
