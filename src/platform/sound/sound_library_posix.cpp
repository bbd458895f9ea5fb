#include <mutex>

#include "platform/sound/sound_library.h"

namespace kelvari {

void* openSoundLibrary(const char* soname) {
    // dlopen counts its own references: a second open of the same name is the first handle.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) return library;
    const char* why = ::dlerror();
    throw SoundError(std::string("cannot load the sound library ") + soname + " (" +
                     (why ? why : "not found") + ")");
}

}  // namespace kelvari
