#pragma once
// The message record every subsystem exchanges with the transport: a 24-byte head (message id at
// bytes 4..7), a payload length and the payload, serialised on the wire as
// [head 24][length u32][payload]. With it travels the 24-byte connection block naming the socket,
// the message serial, the reply-wanted flag and the connection id. The transport's own
// notifications carry kind 1 (closed) or 2 (error) where a message id would be.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace net {

class CNkbBuffer;

constexpr std::size_t kMsgHeadSize = 24;
constexpr std::size_t kMsgIdAt = 4;
constexpr std::size_t kSerialisedOverhead = kMsgHeadSize + 4;
constexpr std::size_t kConnBlockSize = 24;

// Socket notification message to the owner (WM_USER + 1001).
constexpr int kNkbSocketMessage = 2025;
constexpr std::int32_t kNotifyClosed = 1;
constexpr std::int32_t kNotifyError = 2;

struct NkbMsgRecord
{
    std::array<std::uint8_t, kMsgHeadSize> head {};
    std::uint32_t length { 0 };
    // Owned payload of `length` bytes; null when length is 0.
    std::unique_ptr<std::uint8_t[]> payload;

    std::int32_t MessageId() const;
    void SetMessageId(std::int32_t id);
    // Replaces the payload by a copy of the bytes.
    void SetPayload(const void* bytes, std::size_t n);
};

struct NkbConnBlock
{
    std::int32_t socket { 0 };
    std::int32_t serial { 0 };
    std::int32_t reply_wanted { 0 };
    std::int32_t connection_id { 0 };
    std::int32_t reserved[2] { 0, 0 };

    bool operator==(const NkbConnBlock&) const = default;
};

// Field offsets of the connection block as it heads a joining buffer.
enum : std::size_t
{
    kBlockSocketAt = 0,
    kBlockSerialAt = 4,
    kBlockReplyAt = 8,
    kBlockConnIdAt = 12
};

void Nkb_WriteConnBlock(const NkbConnBlock& block, std::uint8_t out[kConnBlockSize]);
NkbConnBlock Nkb_ReadConnBlock(const std::uint8_t bytes[kConnBlockSize]);

// Copies the record with a fresh copy of its payload; returns the payload length.
std::uint32_t Nkb_CopyMsgRecord(NkbMsgRecord& dst, const NkbMsgRecord& src);
// Frees the payload; a null record is ignored.
void Nkb_FreeMsgRecord(NkbMsgRecord* record);
// Appends the serialised message.
void Nkb_SerialiseMessage(const NkbMsgRecord& record, CNkbBuffer& out);

} // namespace net
