/*
 * Holds the wire format of messages, and the path that reads it back, to exact bytes and results.
 * On the sending side a record becomes a stream of frames, which helpers cut apart again to look
 * at headers, chunks and CRCs. On the receiving side, frames made by the sender or built by hand
 * are fed to a receiver whose callbacks gather messages and replies. A connection carries state
 * from call to call, such as the packet counter, the serial, an unfinished message or an armed
 * reply, so tests take a new one where the numbers must start afresh.
 */
#include "NetTestSupport.h"
#include "net/CNkbBuffer.h"
#include "net/NkbConnection.h"
#include "net/NkbFrame.h"
#include "net/NkbFrameReceiver.h"
#include "net/NkbFrameWriter.h"
#include "net/NkbMessageCodec.h"
#include "net/NkbReassembly.h"

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

#include <gtest/gtest.h>
#include <limits>
#include <zlib.h>

using namespace net;
using nettest::contents;
using nettest::from_hex;

namespace {

// Returns the frames of one record back to back. The connection's packet counter and serial move
// on with the call, so records written over one connection get consecutive serials, and a new
// connection starts again at 1.
std::vector<std::uint8_t> frames_of(const NkbMsgRecord& record, NkbFrameOptions options,
                                    NkbConnection& connection)
{
    CNkbBuffer out;
    EXPECT_NE(Nkb_WriteMessageFrames(record, options, connection, out), 0);
    return contents(out);
}

// One frame cut from a stream. L doesn't count its own four bytes, so bytes holds L + 4 of them.
// The chunk begins after 60 bytes, L included, which makes its size L - 56.
struct Frame
{
    NkbFrameHeader header;
    std::int32_t L { 0 };
    std::vector<std::uint8_t> chunk;
    std::vector<std::uint8_t> bytes;
};

// The stream must consist of whole frames, since L is taken at its word to find the next one. With
// a 68-byte chunk L is 124, and the next frame starts 128 bytes on.
std::vector<Frame> split_frames(const std::vector<std::uint8_t>& stream)
{
    std::vector<Frame> frames;
    std::size_t at = 0;
    while (at + 4 <= stream.size()) {
        Frame f;
        f.L = platform::LoadLe32s(stream.data() + at);
        f.header = Nkb_ReadFrameHeader(stream.data() + at);
        f.bytes.assign(stream.begin() + at, stream.begin() + at + f.L + 4);
        f.chunk.assign(f.bytes.begin() + 60, f.bytes.end());
        frames.push_back(f);
        at += f.L + 4;
    }
    return frames;
}

// One frame with a chosen header and a raw chunk, as a misbehaving peer would send it.
std::vector<std::uint8_t> raw_frame(std::int32_t type, std::int32_t serial, std::int32_t fragment, bool last,
                                    const std::vector<std::uint8_t>& chunk, bool crc = true)
{
    NkbFrameHeader h;
    h.type = type;
    h.serial = serial;
    h.fragment = fragment;
    h.last = last ? 1 : 0;
    // The same counter goes into each frame built here. Tests that feed several of them still
    // succeed, so the receiver tells order by serial and fragment, not by this field.
    h.packet_counter = 1;
    CNkbBuffer out;
    Nkb_BuildFrame(chunk.data(), static_cast<std::uint32_t>(chunk.size()), h, crc, out);
    return contents(out);
}

// The chunk of the first frame of a message, cipher and compression off.
std::vector<std::uint8_t> plain_chunk(std::int32_t id, std::size_t payload_size)
{
    // Just the first chunk is returned. It is the whole encoded message while the payload has at
    // most 3932 bytes, because 68 bytes of headers go in front and a chunk ends at 4000.
    NkbConnection c;
    NkbFrameOptions options;
    return split_frames(
               frames_of(nettest::make_record(id, std::vector<std::uint8_t>(payload_size, 1)), options, c))[0]
        .chunk;
}

// What a receiver's callbacks delivered. messages[i] and ids[i] belong to the same record; a reply
// keeps its block and id but not its payload.
struct Collected
{
    std::vector<std::pair<NkbConnBlock, std::vector<std::uint8_t>>> messages;
    std::vector<std::int32_t> ids;
    std::vector<std::pair<NkbConnBlock, std::int32_t>> replies;
};

// The callbacks hold got by reference, so the Collected must outlive the receiver. Socket 9 and
// connection id 77 are marks that the tests look for in the delivered blocks; they come from these
// settings, not from the frames.
std::unique_ptr<NkbFrameReceiver> make_receiver(Collected& got, NkbFilterParams filter = {})
{
    NkbFrameReceiver::Settings s;
    s.socket = 9;
    s.connection_id = 77;
    s.filter = filter;
    auto r = std::make_unique<NkbFrameReceiver>(s);
    r->on_message = [&got](std::unique_ptr<NkbConnBlock> b, std::unique_ptr<NkbMsgRecord> m) {
        got.ids.push_back(m->MessageId());
        got.messages.push_back({ *b, nettest::payload_of(*m) });
    };
    r->on_reply = [&got](std::unique_ptr<NkbConnBlock> b, std::unique_ptr<NkbMsgRecord> m) {
        got.replies.push_back({ *b, m->MessageId() });
    };
    return r;
}

} // namespace

// Even without payload the chunk takes 68 bytes: 20 for each of the two step headers, 24 for the
// message head and 4 for the payload length. The cipher step counts the 48 bytes behind its
// header, the compression step the 28 behind its own.
TEST(FrameCodec, EmptyPayloadMessageGoldenBytes)
{
    NkbConnection c;
    NkbFrameOptions options;
    options.with_crc = false;
    auto bytes = frames_of(nettest::make_record(201001, {}), options, c);
    auto golden = from_hex("7c000000"                            // L = 68 + 56
                           "01000000 01000000 00000000 00000000" // type, counter, CRC flag, CRC
                           "00000000 00000000 01000000 01000000" // reserved, reserved, serial, fragment
                           "01000000 00000000 00000000 00000000" // last, reserved, reply wanted, reserved
                           "00000000"                            // reserved
                           "44000000"                            // n = 68
                           "00000000 30000000 00000000 00000000 30000000" // cipher step, not applied
                           "00000000 1c000000 00000000 00000000 1c000000" // compression step, not applied
                           "00000000 29110300 00000000 00000000 00000000 00000000" // head, id 201001
                           "00000000");                                            // payload length 0
    EXPECT_EQ(bytes, golden);

    // With the CRC: zlib's crc32 over the frame with the CRC fields zero, then flag 1.
    NkbConnection c2;
    // The new connection brings counter and serial back to 1, so the frame can differ from the
    // golden bytes in the CRC fields alone.
    options.with_crc = true;
    auto with_crc = frames_of(nettest::make_record(201001, {}), options, c2);
    auto expected = golden;
    std::uint32_t crc =
        static_cast<std::uint32_t>(crc32(0L, golden.data(), static_cast<uInt>(golden.size())));
    // Counted from the start of L, the flag stands at byte 12 and the CRC at byte 16.
    platform::StoreLe32(expected.data() + 12, 1);
    platform::StoreLe32(expected.data() + 16, crc);
    EXPECT_EQ(with_crc, expected);
}

TEST(FrameCodec, LargePayloadsAreCutIntoFragments)
{
    struct Case
    {
        std::size_t payload;
        // Expected chunk sizes, worked out from payload + 68. A payload of 9000 encodes to 9068
        // bytes, which are cut into 4000, 4000 and 1068.
        std::vector<std::uint32_t> chunks;
    } cases[] = {
        { 0, { 68 } },
        { 100, { 168 } },
        { 3932, { 4000 } },    // encoded form exactly 4000 bytes: one frame, L = 4056
        { 3933, { 4000, 1 } }, // 4001 bytes: 4000 and 1
        { 4000, { 4000, 68 } },
        { 4001, { 4000, 69 } },
        { 9000, { 4000, 4000, 1068 } },
    };
    for (bool with_crc : { true, false })
        for (const auto& c : cases) {
            SCOPED_TRACE(with_crc ? "with CRC" : "without CRC");
            NkbConnection connection;
            // Starting at 10 shows that the counter belongs to the connection and is raised before
            // use. Three fragments carry 11, 12 and 13, while their serial stays 1.
            connection.packet_counter = 10;
            NkbFrameOptions options;
            options.with_crc = with_crc;
            auto payload = nettest::random_bytes(c.payload, 3);
            auto stream = frames_of(nettest::make_record(5, payload), options, connection);
            auto frames = split_frames(stream);
            ASSERT_EQ(frames.size(), c.chunks.size()) << c.payload;
            std::vector<std::uint8_t> joined;
            for (std::size_t i = 0; i < frames.size(); ++i) {
                const Frame& f = frames[i];
                EXPECT_EQ(f.chunk.size(), c.chunks[i]);
                EXPECT_EQ(f.L, static_cast<std::int32_t>(c.chunks[i] + 56));
                EXPECT_EQ(f.header.type, 1);
                EXPECT_EQ(f.header.serial, 1);
                EXPECT_EQ(f.header.fragment, static_cast<std::int32_t>(i + 1));
                EXPECT_EQ(f.header.last, i + 1 == frames.size() ? 1 : 0);
                EXPECT_EQ(f.header.packet_counter, static_cast<std::int32_t>(11 + i));
                EXPECT_EQ(f.header.crc_flag, with_crc ? 1 : 0);
                // Rebuilds the sender's CRC input: bytes 12 to 19, flag and CRC, count as zero,
                // and the rest, L included, as sent.
                auto zeroed = f.bytes;
                std::memset(zeroed.data() + 12, 0, 8);
                EXPECT_EQ(f.header.crc,
                          with_crc ? crc32(0L, zeroed.data(), static_cast<uInt>(zeroed.size())) : 0u);
                // Every reserved header word is zero.
                for (std::size_t at : { 20u, 24u, 40u, 48u, 52u })
                    EXPECT_EQ(platform::LoadLe32(f.bytes.data() + at), 0u) << at;
                joined.insert(joined.end(), f.chunk.begin(), f.chunk.end());
            }
            // The joined chunks are the two step headers and the serialised message.
            ASSERT_EQ(joined.size(), 68 + c.payload);
            EXPECT_EQ(std::vector<std::uint8_t>(joined.begin() + 68, joined.end()), payload);
        }
}

TEST(FrameCodec, ChunkingOfExactAndOneOverMaximum)
{
    // 4001 bytes make a record of 4000 and one of 1. An empty source makes no record at all rather
    // than an empty one.
    for (auto [size, records] : { std::pair { 4000, 1 }, std::pair { 4001, 2 }, std::pair { 0, 0 } }) {
        CNkbBuffer src, dst;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 9);
        src.Append(bytes.data(), bytes.size());
        EXPECT_EQ(Nkb_ChunkBuffer(src, dst, 4000), records);
        EXPECT_EQ(src.GetSize(), 0u);
        CNkbBuffer back;
        EXPECT_EQ(Nkb_DechunkBuffer(dst, back, 4000), records);
        EXPECT_EQ(contents(back), bytes);
    }
}

TEST(FrameCodec, DechunkRefusesBadLengthsAndIgnoresALoneLengthField)
{
    auto dechunk = [](const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>* out = nullptr) {
        CNkbBuffer src, dst;
        src.Append(bytes.data(), bytes.size());
        int n = Nkb_DechunkBuffer(src, dst, 4000);
        if (out)
            *out = contents(dst);
        return n;
    };
    std::vector<std::uint8_t> joined;
    // A record is a little-endian length followed by that many bytes. The first yields aabb; the
    // second is a length with nothing behind it, which ends the run and leaves the count at 1. The
    // same length 5 with two bytes behind it, as in the last check, is refused with 0.
    EXPECT_EQ(dechunk(from_hex("02000000 aabb 05000000"), &joined), 1);
    EXPECT_EQ(joined, from_hex("aabb"));
    EXPECT_EQ(dechunk(from_hex("a10f0000 00")), 0);   // 4001 > max
    EXPECT_EQ(dechunk(from_hex("ffffffff 00")), 0);   // negative
    EXPECT_EQ(dechunk(from_hex("05000000 aabb")), 0); // longer than what is left
}

TEST(FrameCodec, VerifyFrameLengthBoundsAndCrc)
{
    // A chunk of three bytes gives L = 3 + 56 = 59.
    auto frame = raw_frame(1, 1, 1, true, { 1, 2, 3 });
    auto check = [](std::vector<std::uint8_t> f, std::int32_t L) {
        return Nkb_VerifyFrame(f.data(), L, 4000);
    };
    EXPECT_EQ(check(frame, 59), 1);
    EXPECT_EQ(check(frame, 58), 0); // chunk length is not L - 56
    // The valid lengths, 57 to 4056, stand for chunks of 1 to 4000 bytes. 56 would leave an empty
    // chunk, and 4057 one byte too many.
    for (std::int32_t L : { 1, 30, 56, 4057 })
        EXPECT_FALSE(Nkb_FrameLengthInRange(L, 4000)) << L;
    EXPECT_TRUE(Nkb_FrameLengthInRange(57, 4000));
    EXPECT_TRUE(Nkb_FrameLengthInRange(4056, 4000));

    auto corrupted = frame;
    corrupted.back() ^= 1;
    EXPECT_EQ(check(corrupted, 59), 0);
    // The same flipped bit goes unnoticed here, because the CRC is compared only when the header's
    // flag says that there is one.
    auto unflagged = raw_frame(1, 1, 1, true, { 1, 2, 3 }, false);
    unflagged.back() ^= 1;
    EXPECT_EQ(check(unflagged, 59), 1);
}

TEST(FrameCodec, ReceivePathGivesTheSameRecordsHoweverTheBytesArrive)
{
    auto key = nettest::random_bytes(16, 11);
    // The parameters hold a pointer into key, so key has to stay in scope while sender and
    // receivers work with them.
    NkbFilterParams filter { key.data(), 128, 0x100, 0 };
    NkbConnection sender;
    NkbFrameOptions options;
    options.filter = filter;
    std::vector<std::uint8_t> stream;
    std::vector<std::vector<std::uint8_t>> payloads;
    // One sender connection writes all seven messages, which therefore carry serials 1 to 7 in
    // this order.
    for (std::size_t size : { 0u, 1u, 100u, 3999u, 4000u, 4001u, 12000u }) {
        payloads.push_back(nettest::random_bytes(size, static_cast<std::uint32_t>(size)));
        auto f = frames_of(nettest::make_record(211000 + static_cast<int>(size), payloads.back()), options,
                           sender);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    // Feeds the same stream to a new receiver in pieces of the given size. A piece may end
    // anywhere, even inside a length field, and the receive buffer must still be empty at the end.
    auto run = [&](std::size_t piece) {
        Collected got;
        auto receiver = make_receiver(got, filter);
        for (std::size_t at = 0; at < stream.size(); at += piece)
            EXPECT_TRUE(receiver->Feed(stream.data() + at, std::min(piece, stream.size() - at)));
        EXPECT_EQ(receiver->Connection().receive_buffer.GetSize(), 0u);
        return got;
    };
    Collected whole = run(stream.size());
    ASSERT_EQ(whole.messages.size(), payloads.size());
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        EXPECT_EQ(whole.messages[i].second, payloads[i]);
        EXPECT_EQ(whole.messages[i].first.serial, static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(whole.messages[i].first.socket, 9);
        EXPECT_EQ(whole.messages[i].first.connection_id, 77);
    }
    // Single bytes split each length field and header. Pieces of 4097 are longer than the largest
    // frame, 4 + 4056 = 4060 bytes, so they cross frame borders at shifting places.
    for (std::size_t piece : { std::size_t(1), stream.size() / 2 + 1, std::size_t(4097) }) {
        Collected got = run(piece);
        EXPECT_EQ(got.messages, whole.messages) << piece;
        EXPECT_EQ(got.ids, whole.ids) << piece;
    }
}

TEST(FrameCodec, AnEmptyPayloadDecodesToANullPayload)
{
    NkbConnection c;
    auto frames = split_frames(frames_of(nettest::make_record(3, {}), {}, c));
    CNkbBuffer joined;
    // Decoding works on the joined form, not on a raw chunk. The 1 and 2 are the socket and
    // connection id to note down with the fragment, and the decoded block gives them back.
    Nkb_AppendFragment(joined, frames[0].bytes.data(), frames[0].header, 1, 2);
    std::unique_ptr<NkbConnBlock> block;
    std::unique_ptr<NkbMsgRecord> record;
    ASSERT_EQ(Nkb_DecodeMessage(joined.GetData(), joined.GetSize(), block, record, nullptr, 0, 0, 0, 4000),
              1);
    EXPECT_EQ(record->MessageId(), 3);
    EXPECT_EQ(record->length, 0u);
    EXPECT_EQ(record->payload, nullptr);
    EXPECT_EQ(block->serial, 1);
    EXPECT_EQ(block->socket, 1);
    EXPECT_EQ(block->connection_id, 2);

    // A record length beyond the bytes decoded fails and leaves both outputs null.
    auto bytes = contents(joined);
    // In the joined form 24 + 4 bytes precede the chunk. The two step headers take 40 more and the
    // message head 24, which puts the payload length at byte 92. It now claims 5 bytes where none
    // follow.
    platform::StoreLe32(bytes.data() + 24 + 4 + 40 + 24, 5);
    // Both outputs still own the results of the first decoding, so finding them null shows that
    // the failed call has cleared them.
    EXPECT_EQ(Nkb_DecodeMessage(bytes.data(), bytes.size(), block, record, nullptr, 0, 0, 0, 4000), 0);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(record, nullptr);
}

TEST(FrameCodec, OutOfOrderMessageFragmentsAreDroppedQuietly)
{
    auto chunk = plain_chunk(8, 0);
    Collected got;
    auto receiver = make_receiver(got);
    std::vector<std::uint8_t> stream;
    // Fragment 3 after fragment 1 is a gap and gives up serial 1. Fragment 2, which would have
    // been next in order, then finds nothing to continue. Feed still succeeds, unlike for a gap in
    // a reply, and serial 2 is delivered as usual.
    for (auto part : { raw_frame(1, 1, 1, false, chunk), raw_frame(1, 1, 3, true, chunk),
                       raw_frame(1, 1, 2, true, chunk), raw_frame(1, 2, 1, true, chunk) })
        stream.insert(stream.end(), part.begin(), part.end());
    EXPECT_TRUE(receiver->Feed(stream.data(), stream.size()));
    ASSERT_EQ(got.messages.size(), 1u);
    EXPECT_EQ(got.messages[0].first.serial, 2);
}

// Each case arms one serial, feeds its frames and compares the overall result with the number of
// replies delivered. A lower serial is tolerated as an answer that came too late, while a higher
// one, or a reply with nothing armed, fails the pass.
TEST(FrameCodec, ReplySerialRules)
{
    auto chunk = plain_chunk(10, 0);
    struct Case
    {
        const char* name;
        // The serial given to ArmReply; 0 leaves nothing armed.
        std::int32_t armed;
        std::vector<std::vector<std::uint8_t>> frames;
        bool ok;
        std::size_t replies;
    } cases[] = {
        { "nothing armed", 0, { raw_frame(2, 1, 1, true, chunk) }, false, 0 },
        { "armed serial", 5, { raw_frame(2, 5, 1, true, chunk) }, true, 1 },
        { "lower serial is a late reply", 5, { raw_frame(2, 4, 1, true, chunk) }, true, 0 },
        { "higher serial", 5, { raw_frame(2, 6, 1, true, chunk) }, false, 0 },
        { "gap", 5, { raw_frame(2, 5, 1, false, chunk), raw_frame(2, 5, 3, true, chunk) }, false, 0 },
        { "repeat is ignored",
          5,
          { raw_frame(2, 5, 1, false, chunk), raw_frame(2, 5, 1, false, chunk),
            raw_frame(2, 5, 2, true, { 0 }) },
          true,
          1 },
        { "after completion nothing is armed",
          5,
          { raw_frame(2, 5, 1, true, chunk), raw_frame(2, 5, 1, true, chunk) },
          false,
          1 },
        { "bad type", 5, { raw_frame(3, 5, 1, true, chunk) }, false, 0 },
        { "serial 0", 5, { raw_frame(1, 0, 1, true, chunk) }, false, 0 },
        { "fragment 0", 5, { raw_frame(1, 5, 0, true, chunk) }, false, 0 },
    };
    for (const auto& c : cases) {
        Collected got;
        auto receiver = make_receiver(got);
        receiver->ArmReply(c.armed);
        bool ok = true;
        // Feed stands to the left of && so that later frames are still fed after one has failed;
        // the other way round they would be skipped.
        for (const auto& f : c.frames)
            ok = receiver->Feed(f.data(), f.size()) && ok;
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(got.replies.size(), c.replies) << c.name;
        if (!got.replies.empty()) {
            EXPECT_EQ(got.replies[0].first.serial, 5) << c.name;
            EXPECT_EQ(got.replies[0].second, 10) << c.name;
        }
    }
}

TEST(FrameCodec, AFailedFrameIsDroppedAndTheRestStaysBuffered)
{
    auto chunk = plain_chunk(12, 0);
    auto bad = raw_frame(1, 1, 1, true, chunk);
    // The flipped byte lies in the chunk, so the CRC fails while L stays right, and the receiver
    // can still find where the next frame begins.
    bad.back() ^= 0x55;
    auto good = raw_frame(1, 2, 1, true, chunk);
    std::vector<std::uint8_t> stream = bad;
    stream.insert(stream.end(), good.begin(), good.end());
    Collected got;
    auto receiver = make_receiver(got);
    // The pass ends at the bad frame, although a good one is already buffered behind it. It takes
    // another call to Process to deliver that one.
    EXPECT_FALSE(receiver->Feed(stream.data(), stream.size()));
    EXPECT_EQ(receiver->Connection().receive_buffer.GetSize(), good.size());
    EXPECT_TRUE(receiver->Process());
    ASSERT_EQ(got.messages.size(), 1u);
}

// A length of zero or less gives no usable count of bytes to drop, so the buffer stays as it was
// and each further pass fails again.
TEST(FrameCodec, LengthFieldsOfZeroOrLessFailAndStay)
{
    for (std::int32_t L : { 0, -5, std::numeric_limits<std::int32_t>::min() }) {
        Collected got;
        auto receiver = make_receiver(got);
        // Five bytes, because a length isn't judged until something follows it. The four-byte case
        // below succeeds even with the largest positive length.
        std::uint8_t field[5];
        platform::StoreLe32(field, static_cast<std::uint32_t>(L));
        field[4] = 0;
        EXPECT_FALSE(receiver->Feed(field, 5)) << L;
        EXPECT_EQ(receiver->Connection().receive_buffer.GetSize(), 5u);
        EXPECT_FALSE(receiver->Process()) << L;
    }
    // Four bytes alone wait for more.
    Collected got;
    auto receiver = make_receiver(got);
    std::uint8_t field[4] = { 0xff, 0xff, 0xff, 0x7f };
    EXPECT_TRUE(receiver->Feed(field, 4));
}

// A length no frame can have fails the pass at once; its L + 4 bytes are dropped as they come,
// never held, and the frame after them is read as usual.
TEST(FrameCodec, AFrameOfAnImpossibleLengthIsDroppedAndTheNextOneRead)
{
    auto good = raw_frame(1, 2, 1, true, plain_chunk(12, 0));
    // Lengths on both sides of the valid range of 57 to 4056. The two largest spread the bad frame
    // over several pieces, the small ones share a single piece with the good frame.
    for (std::int32_t L : { 1, 30, 56, 4057, 100000, 3000000 }) {
        SCOPED_TRACE(L);
        std::vector<std::uint8_t> bad(static_cast<std::size_t>(L) + 4, 0xA5);
        platform::StoreLe32(bad.data(), static_cast<std::uint32_t>(L));
        std::vector<std::uint8_t> stream = bad;
        stream.insert(stream.end(), good.begin(), good.end());
        Collected got;
        auto receiver = make_receiver(got);
        constexpr std::size_t kPiece = 16 * 1024;
        int failed_passes = 0;
        std::size_t most_held = 0;
        for (std::size_t at = 0; at < stream.size(); at += kPiece) {
            std::size_t n = std::min(kPiece, stream.size() - at);
            failed_passes += receiver->Feed(stream.data() + at, n) ? 0 : 1;
            most_held = std::max(most_held, receiver->Connection().receive_buffer.GetSize());
        }
        // The pass that meets the length reports it. Those that just drop more of the same frame
        // succeed.
        EXPECT_EQ(failed_passes, 1);
        EXPECT_LE(most_held, kPiece);
        // What followed the bad frame in its last piece waits for the next pass.
        EXPECT_TRUE(receiver->Process());
        EXPECT_EQ(got.ids, std::vector<std::int32_t> { 12 });
        EXPECT_EQ(receiver->Connection().receive_buffer.GetSize(), 0u);
    }
}

TEST(FrameCodec, MessagesOverTheJoinBoundEndThePass)
{
    // 300 fragments of 4000 bytes pass the 1 MiB bound of joined bytes.
    std::vector<std::uint8_t> chunk(4000, 0);
    Collected got;
    auto receiver = make_receiver(got);
    bool ok = true;
    int fragment = 1;
    for (; fragment <= 300 && ok; ++fragment) {
        auto f = raw_frame(1, 1, fragment, false, chunk);
        ok = receiver->Feed(f.data(), f.size());
    }
    EXPECT_FALSE(ok);
    // The step after the loop body has already raised fragment, so fragment - 1 is the one
    // refused. By chunk bytes alone, 262 fragments make 1,048,000, still below 1,048,576, and the
    // 263rd makes 1,052,000.
    EXPECT_EQ(fragment - 1, 263);
    // The unfinished message is forgotten, not kept for a later fragment.
    EXPECT_EQ(receiver->Connection().message_serial, 0);
    EXPECT_TRUE(got.messages.empty());

    // The same for a reply.
    Collected got2;
    auto receiver2 = make_receiver(got2);
    receiver2->ArmReply(1);
    ok = true;
    for (fragment = 1; fragment <= 300 && ok; ++fragment) {
        auto f = raw_frame(2, 1, fragment, false, chunk);
        ok = receiver2->Feed(f.data(), f.size());
    }
    EXPECT_FALSE(ok);
    // Preset to -1 so that the 0 checked below must have been written by the call. It means that
    // the failure has disarmed the reply.
    std::int32_t serial = -1, count = -1;
    Nkb_GetArmedReply(receiver2->Connection(), serial, count);
    EXPECT_EQ(serial, 0);
}

TEST(FrameCodec, AnUndecodableMessageIsAProtocolError)
{
    Collected got;
    auto key = nettest::random_bytes(16, 12);
    auto receiver = make_receiver(got, { key.data(), 128, 0x100, 0 });
    // The frame itself is well formed, with a matching CRC, so it passes verification. Its step
    // header announces 5 bytes but a single one follows, so the failure comes from decoding.
    auto f = raw_frame(1, 1, 1, true, from_hex("00010000 05000000 00000000 00000000 07000000 00"));
    EXPECT_FALSE(receiver->Feed(f.data(), f.size()));
    EXPECT_TRUE(got.messages.empty());
}

TEST(FrameCodec, CopyAndFreeRecords)
{
    NkbMsgRecord a = nettest::make_record(4, { 1, 2, 3 });
    NkbMsgRecord b;
    EXPECT_EQ(Nkb_CopyMsgRecord(b, a), 3u);
    // The copy owns a payload of its own, so freeing one record leaves the other intact.
    EXPECT_NE(b.payload.get(), a.payload.get());
    EXPECT_EQ(nettest::payload_of(b), nettest::payload_of(a));
    EXPECT_EQ(b.MessageId(), 4);
    Nkb_FreeMsgRecord(&b);
    EXPECT_EQ(b.payload, nullptr);
    Nkb_FreeMsgRecord(nullptr);
    NkbMsgRecord empty;
    // With no payload to copy, the result is 0 and a null pointer, not an empty allocation.
    EXPECT_EQ(Nkb_CopyMsgRecord(b, empty), 0u);
    EXPECT_EQ(b.payload, nullptr);
}
