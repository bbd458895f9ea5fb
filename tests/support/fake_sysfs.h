#pragma once
// A sysfs tree in a temporary folder, as the kernel lays it out: the devices under devices/,
// the class folders of links to them (video4linux for radio nodes, sound for sound cards).
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvari::testing {

namespace fs = std::filesystem;

class FakeSysfs {
  public:
    FakeSysfs() {
        std::string pattern = (fs::temp_directory_path() / "kelvari-sysfs-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        fs::create_directories(root / "class" / "video4linux");
        fs::create_directories(root / "class" / "sound");
    }
    ~FakeSysfs() { fs::remove_all(root); }

    // A USB device at path (under devices/) with idVendor, as the USB core makes it.
    fs::path usbDevice(const std::string& path) {
        const fs::path dir = root / "devices" / path;
        fs::create_directories(dir);
        std::ofstream(dir / "idVendor") << "10c4\n";
        return dir;
    }
    void radio(const std::string& name, const fs::path& device) {
        fs::create_directories(device / "video4linux" / name);
        fs::create_directory_symlink(device / "video4linux" / name,
                                     root / "class" / "video4linux" / name);
        fs::create_directory_symlink(device, device / "video4linux" / name / "device");
    }
    // cardN on device, with its id and pcm devices ("pcmC1D0c", "pcmC1D0p").
    void card(int number, const std::string& id, const fs::path& device,
              const std::vector<std::string>& pcms) {
        const std::string name = "card" + std::to_string(number);
        const fs::path dir = device / "sound" / name;
        fs::create_directories(dir);
        std::ofstream(dir / "id") << id << "\n";
        for (const std::string& p : pcms) fs::create_directories(dir / p);
        fs::create_directory_symlink(device, dir / "device");
        // The kernel's links are relative; a relative one must resolve the same.
        fs::create_directory_symlink(fs::relative(dir, root / "class" / "sound"),
                                     root / "class" / "sound" / name);
    }

    fs::path root;
};

}  // namespace kelvari::testing
