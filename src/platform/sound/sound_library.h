#pragma once
// The sound libraries (ALSA's, libsndfile with its codecs) are opened on the first use of sound,
// not when the program starts: a run that never plays or records (kelvarictl tuning a card, a
// second start handing over its command) maps none of them.
#include <dlfcn.h>

#include <string>

#include "platform/sound/sound_device.h"

namespace kelvari {

// The library by its versioned name, opened once for the process; throws SoundError saying
// which library or function is missing.
void* openSoundLibrary(const char* soname);

template <class Function>
void resolveSoundCall(void* library, const char* soname, const char* name, Function& call) {
    call = reinterpret_cast<Function>(::dlsym(library, name));
    if (!call)
        throw SoundError(std::string("the sound library ") + soname + " has no " + name +
                         ": install a newer one");
}

}  // namespace kelvari
