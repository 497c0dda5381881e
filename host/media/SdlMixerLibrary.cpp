/*
 * Opens the mixer library with dlopen and fills one process-wide table of function pointers from
 * it by name. LoadSdlMixer runs Load once; Load puts each name through Resolve, which notes the
 * first one that is absent. The table is handed out only when every name was found, and a failure
 * is kept like a success, so a later call does not try again.
 */
#include "host/media/SdlMixerLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace media {

namespace {

struct Loaded
{
    SdlMixerApi api {};
    bool ok { false };
    std::string error;
};

template <typename Function>
bool Resolve(void* library, const char* name, Function& function, std::string& error)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (!function && error.empty())
        error = std::string("no ") + name;
    return function != nullptr;
}

Loaded Load()
{
    Loaded loaded;
    // The mixer's own dependencies bring SDL2 along.
    void* library = ::dlopen(QULI_SDL_MIXER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror may give null, from which a std::string must not be built.
        const char* why = ::dlerror();
        loaded.error = why ? why : QULI_SDL_MIXER_LIBRARY;
        return loaded;
    }
    SdlMixerApi& a = loaded.api;
    std::string& e = loaded.error;
    bool ok = true;
// Resolve stands before `&& ok` so that it still runs after an earlier miss.
#define QULI_RESOLVE(name) ok = Resolve(library, #name, a.name, e) && ok
    QULI_RESOLVE(SDL_SetHint);
    QULI_RESOLVE(SDL_InitSubSystem);
    QULI_RESOLVE(SDL_QuitSubSystem);
    QULI_RESOLVE(SDL_GetError);
    QULI_RESOLVE(SDL_RWFromConstMem);
    QULI_RESOLVE(SDL_TLSCleanup);
    QULI_RESOLVE(Mix_Init);
    QULI_RESOLVE(Mix_Quit);
    QULI_RESOLVE(Mix_OpenAudio);
    QULI_RESOLVE(Mix_CloseAudio);
    QULI_RESOLVE(Mix_AllocateChannels);
    QULI_RESOLVE(Mix_ReserveChannels);
    QULI_RESOLVE(Mix_GroupChannels);
    QULI_RESOLVE(Mix_LoadWAV_RW);
    QULI_RESOLVE(Mix_FreeChunk);
    QULI_RESOLVE(Mix_PlayChannel);
    QULI_RESOLVE(Mix_HaltChannel);
    QULI_RESOLVE(Mix_Playing);
    QULI_RESOLVE(Mix_LoadMUS_RW);
    QULI_RESOLVE(Mix_FreeMusic);
    QULI_RESOLVE(Mix_PlayMusic);
    QULI_RESOLVE(Mix_HaltMusic);
    QULI_RESOLVE(Mix_RewindMusic);
    QULI_RESOLVE(Mix_PausedMusic);
    QULI_RESOLVE(Mix_PlayingMusic);
    QULI_RESOLVE(Mix_MusicDuration);
#undef QULI_RESOLVE
    loaded.ok = ok;
    return loaded; // the library stays loaded for the process's life, failed or not
}

} // namespace

const SdlMixerApi* LoadSdlMixer(std::string& error)
{
    static std::once_flag once;
    static Loaded loaded;
    // A thread that arrives during the first load waits here, so none reads a half-filled table.
    std::call_once(once, [] { loaded = Load(); });
    if (!loaded.ok) {
        error = loaded.error;
        return nullptr;
    }
    return &loaded.api;
}

} // namespace media
