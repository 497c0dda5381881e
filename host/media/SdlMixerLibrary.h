#pragma once
// SDL2 and SDL2_mixer, loaded at run time (dlopen, kept out of the process's global symbol scope)
// rather than linked: the two libraries and the dozens of codec and driver libraries they bring
// load only when the sound device is first tried, not with the program, whose start they would
// otherwise lengthen on every launch. Loaded once per process and kept until its end; any thread.

#include <SDL.h>
#include <SDL_mixer.h>

#include <string>

namespace media {

// The SDL functions the sound device calls, named as SDL names them.
struct SdlMixerApi
{
    decltype(&::SDL_SetHint) SDL_SetHint;
    decltype(&::SDL_InitSubSystem) SDL_InitSubSystem;
    decltype(&::SDL_QuitSubSystem) SDL_QuitSubSystem;
    decltype(&::SDL_GetError) SDL_GetError;
    decltype(&::SDL_RWFromConstMem) SDL_RWFromConstMem;
    decltype(&::SDL_TLSCleanup) SDL_TLSCleanup;
    decltype(&::Mix_Init) Mix_Init;
    decltype(&::Mix_Quit) Mix_Quit;
    decltype(&::Mix_OpenAudio) Mix_OpenAudio;
    decltype(&::Mix_CloseAudio) Mix_CloseAudio;
    decltype(&::Mix_AllocateChannels) Mix_AllocateChannels;
    decltype(&::Mix_ReserveChannels) Mix_ReserveChannels;
    decltype(&::Mix_GroupChannels) Mix_GroupChannels;
    decltype(&::Mix_LoadWAV_RW) Mix_LoadWAV_RW;
    decltype(&::Mix_FreeChunk) Mix_FreeChunk;
    decltype(&::Mix_PlayChannel) Mix_PlayChannel;
    decltype(&::Mix_HaltChannel) Mix_HaltChannel;
    decltype(&::Mix_Playing) Mix_Playing;
    decltype(&::Mix_LoadMUS_RW) Mix_LoadMUS_RW;
    decltype(&::Mix_FreeMusic) Mix_FreeMusic;
    decltype(&::Mix_PlayMusic) Mix_PlayMusic;
    decltype(&::Mix_HaltMusic) Mix_HaltMusic;
    decltype(&::Mix_RewindMusic) Mix_RewindMusic;
    decltype(&::Mix_PausedMusic) Mix_PausedMusic;
    decltype(&::Mix_PlayingMusic) Mix_PlayingMusic;
    decltype(&::Mix_MusicDuration) Mix_MusicDuration;
};

// The loaded functions, or nullptr with `error` saying why (the library or one of its functions
// is missing). The first call loads; later ones give the same answer.
const SdlMixerApi* LoadSdlMixer(std::string& error);

} // namespace media
