// Receive path under arbitrary bytes: the first byte picks the filter (cipher, compression) and
// whether a reply is armed; the rest is fed in pieces whose sizes come from the input too.

#include "net/NkbFrameReceiver.h"
#include "net/NkbLog.h"

#include <cstddef>
#include <cstdint>

namespace {

const std::uint8_t kKey[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool quiet = [] {
        net::Nkb_LogInit(nullptr, 0x8); // format entries, write none
        return true;
    }();
    (void)quiet;
    if (size < 2)
        return 0;
    std::uint8_t mode = data[0];
    std::uint8_t piece = static_cast<std::uint8_t>(data[1] | 1);
    data += 2;
    size -= 2;

    net::NkbFrameReceiver::Settings settings;
    settings.max = (mode & 0x8) ? 100 : 4000;
    settings.filter = { kKey, 128, (mode & 1) ? 0x100u : 0u, (mode & 2) ? 0x400u : 0u };
    net::NkbFrameReceiver receiver(settings);
    std::size_t delivered = 0;
    receiver.on_message = [&](auto block, auto record) { delivered += block && record ? 1 : 0; };
    receiver.on_reply = [&](auto block, auto record) { delivered += block && record ? 1 : 0; };
    if (mode & 4)
        receiver.ArmReply(1 + (mode >> 4));

    std::size_t step = (mode & 0x10) ? piece : size;
    for (std::size_t at = 0; at < size; at += step) {
        std::size_t n = size - at < step ? size - at : step;
        if (!receiver.Feed(data + at, n))
            receiver.Process();
    }
    return 0;
}
