// Station lists through the receiver: an export reads back, an import replaces or fills the
// presets in one settings group and the tray items follow; a bad file or a store that cannot be
// written changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/receiver/receiver.h"
#include "support/fake_receiver_view.h"

namespace kelvari {
namespace {

namespace fs = std::filesystem;

// The stations go into the store here, before the test calls `start()`, because start-up is what
// reads the presets. The folder is removed again with the rig.
struct FileRig : testing::ReceiverRig {
    fs::path folder =
        fs::temp_directory_path() /
        ("kelvari-station-files-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    FileRig() {
        fs::create_directories(folder);
        putStation(1, "One", 91000000, 1);
        putStation(2, "Two", 92000000, 0);
    }
    ~FileRig() { fs::remove_all(folder); }
    // With no text nothing is written and the path alone comes back, which suits an export target
    // or a missing file. The temporary stream closes at the end of its statement, so the file is
    // complete on return; binary mode keeps each `\n` as one byte.
    std::string file(const std::string& name, const std::string& text = "") {
        const std::string path = (folder / name).string();
        if (!text.empty()) std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST(ReceiverStationFile, AnImportReplacesOrFillsInOneGroupAndTheTrayFollows) {
    FileRig rig;
    Receiver& r = rig.start();
    const std::string list = rig.file("list.csv",
                                      "slot,name,frequency_mhz,stereo\n"
                                      "2,Jazz,101.7,1\n5,Five,105.0,0\n");
    // `true` fills free slots: 1 and 2 are taken, so the rows for 2 and 5 land in 3 and 4.
    ActionOutcome outcome = r.importStations(list, true);
    EXPECT_EQ(outcome.message, "imported 2 stations into slots 3, 4 from " + list);
    EXPECT_EQ(rig.storedString("N3Name"), "Jazz");
    EXPECT_EQ(rig.stored("N4Freq"), 105000000);
    EXPECT_EQ(rig.view.visibleItems(), (std::vector<int>{1, 2, 3, 4}));

    // `false` replaces, keeping the file's slot numbers. Slots 1 to 4 were used; 2 is overwritten,
    // so 1, 3 and 4 are the three emptied.
    outcome = r.importStations(list, false);
    EXPECT_EQ(outcome.message, "imported 2 stations into slots 2, 5; 3 emptied from " + list);
    EXPECT_EQ(rig.view.visibleItems(), (std::vector<int>{2, 5}));
    EXPECT_EQ(rig.store.values.count("N1Name"), 0u);
    EXPECT_EQ(rig.storedString("N2Name"), "Jazz");
    EXPECT_EQ(rig.stored("N2Stereo"), 1);

    // What is exported reads back as the stations stored.
    const std::string out = rig.file("out.csv");
    EXPECT_EQ(r.exportStations(out).state, ActionOutcome::State::Done);
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "slot,name,frequency_mhz,stereo\n2,Jazz,101.7,1\n5,Five,105.0,0\n");
}

TEST(ReceiverStationFile, ABadFileOrAStoreThatFailsImportsNothing) {
    FileRig rig;
    Receiver& r = rig.start();
    const auto before = rig.store.values;
    const std::string bad =
        rig.file("bad.csv", "slot,name,frequency_mhz,stereo\n3,Ok,99.0,1\n4,Bad,120,1\n");
    ActionOutcome outcome = r.importStations(bad, false);
    EXPECT_EQ(outcome.state, ActionOutcome::State::Refused);
    EXPECT_EQ(outcome.message, bad + ", line 3: the frequency is 65.8 to 108 (MHz), not '120'");
    EXPECT_EQ(r.importStations(rig.file("missing.csv"), false).message,
              "cannot read " + rig.file("missing.csv") + ": No such file or directory");

    // This is set after start-up, which has to write its defaults first. The file is good, so the
    // refusal can come from the store alone.
    rig.store.failWrites = true;
    outcome = r.importStations(
        rig.file("good.csv", "slot,name,frequency_mhz,stereo\n3,Ok,99.0,1\n"), false);
    EXPECT_EQ(outcome.state, ActionOutcome::State::Refused);
    EXPECT_EQ(rig.store.values, before);
    EXPECT_EQ(rig.view.visibleItems(), (std::vector<int>{1, 2}));
    EXPECT_FALSE(r.stations().slot(3).Used) << "the stations in memory stay too";
    EXPECT_EQ(r.exportStations(rig.folder.string() + "/no/such/folder.csv").state,
              ActionOutcome::State::Refused);
}

}  // namespace
}  // namespace kelvari
