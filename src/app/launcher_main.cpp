// The program's entry without Qt: a start while Kelvari runs hands its command line over and
// ends, having loaded no more than the C++ library; only a start that runs the program loads
// the window program (kelvari-window.so, with Qt) and runs it in this same process, so the
// program keeps this binary's raw-I/O capability and its process.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/second_start.h"
#include "platform/settings/settings_store.h"

namespace {

using WindowMain = int (*)(int, char**);

// Beside this binary in a build folder; installed, in our own library folder. Found from the
// binary's own path, never from the environment: a binary given a capability must not load a
// library someone else chose.
std::vector<std::string> windowProgramPlaces() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string folder(self, size_t(n));
    folder.erase(folder.rfind('/'));
    return {folder + "/kelvari-window.so",
            folder.substr(0, folder.rfind('/')) + "/" KELVARI_WINDOW_FOLDER "/kelvari-window.so"};
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kelvari;
    std::vector<std::string> commandLine;
    ProgramLine options;
    if (const auto status = readProgramLine(argc, argv, commandLine, options)) return *status;
    if (const auto status = handOverToRunning(makePlatformSettingsStore()->location(), commandLine))
        return *status;
    if (!options.commands.empty()) {
        if (startsProgram(options.commands))
            if (const auto status =
                    startAndHandOver(makePlatformSettingsStore()->location(), commandLine,
                                     "/proc/self/exe", programOptionsOf(options)))
                return *status;
        std::fputs("kelvari: Kelvari is not running\n", stderr);
        return 1;
    }
    std::string why = "not found";
    for (const std::string& place : windowProgramPlaces()) {
        if (::access(place.c_str(), F_OK) != 0) continue;
        // Global, as if linked in: Qt and its plugins, and tools preloaded into the program
        // (profilers, accessibility), then find the Qt libraries as they would.
        void* window = ::dlopen(place.c_str(), RTLD_NOW | RTLD_GLOBAL);
        const auto run =
            window ? reinterpret_cast<WindowMain>(::dlsym(window, "kelvariWindowMain")) : nullptr;
        if (run) return run(argc, argv);
        const char* error = ::dlerror();
        why = place + ": " + (error ? error : "no entry");
        break;
    }
    std::fprintf(stderr, "kelvari: cannot load the window program (%s)\n", why.c_str());
    return 1;
}
