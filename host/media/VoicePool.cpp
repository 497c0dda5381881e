/*
 * Takes the lowest-numbered idle voice, else the one with the smallest start number: with starts
 * 5, 3, 4 all busy, voice 1 is chosen and marked 6.
 */
#include "host/media/VoicePool.h"

namespace media {

int VoicePool::Choose(const std::function<bool(int voice)>& busy)
{
    int chosen = -1;
    for (int v = 0; v < Size() && chosen < 0; ++v)
        if (!busy(v))
            chosen = v;
    if (chosen < 0) {
        chosen = 0;
        for (int v = 1; v < Size(); ++v)
            if (m_started[static_cast<std::size_t>(v)] < m_started[static_cast<std::size_t>(chosen)])
                chosen = v;
    }
    m_started[static_cast<std::size_t>(chosen)] = ++m_count;
    return chosen;
}

} // namespace media
