/*
 * Stores the device pointer unowned: null until set, and replacing it deletes nothing.
 */
#include "engine/audio/AudioBackend.h"

namespace engine {

namespace {
AudioBackend* g_backend = nullptr;
} // namespace

void SetAudioBackend(AudioBackend* backend)
{
    g_backend = backend;
}

AudioBackend* GetAudioBackend()
{
    return g_backend;
}

} // namespace engine
