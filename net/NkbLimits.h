#pragma once
// Bounds on what a peer can make the transport hold. Every message of this system is far below
// them; a message over a bound is dropped with a log line and ends the read pass as a protocol
// error.

#include <cstddef>
#include <cstdint>

namespace net {

// Largest chunk carried by one frame.
constexpr std::int32_t kMaxFragmentPayload = 4000;
// Bytes of chunk data joined into one message or reply.
constexpr std::size_t kMaxJoinedBytes = 1024 * 1024;
// Bytes an inflated message may grow to.
constexpr std::size_t kMaxInflatedBytes = 1024 * 1024;
// Bytes one read pass takes from a socket before the loop serves its other work again.
constexpr std::size_t kMaxReadPerPass = 1024 * 1024;

// Fragments one message may have: as many as a message of kMaxJoinedBytes needs at this maximum.
constexpr std::int32_t Nkb_MaxFragments(std::int32_t max_payload)
{
    return max_payload > 0 ? static_cast<std::int32_t>((kMaxJoinedBytes + max_payload - 1) / max_payload) : 0;
}

} // namespace net
