/*
 * Checks the filter that wraps a message in compression and cipher steps, each of which puts a
 * 20-byte header before its body. Tests encode a buffer in place, look at the header and body,
 * then decode the same buffer and compare it with the original message. Streams are also exchanged
 * with zlib and Python in order to check the compressed format apart from the filter's own
 * decoder. The remaining tests cover damaged headers, the limit on inflated size and whole files.
 */
#include "NetTestSupport.h"
#include "net/CNkbBuffer.h"
#include "net/CNkbPacketFilter.h"

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace net;
using nettest::contents;

namespace {

// Directions for the filter calls; a value that is neither, such as 3, makes Process return 0.
constexpr int kEncode = 1;
constexpr int kDecode = 2;

struct InflateResult
{
    bool ok { false };
    bool finished { false };
    std::vector<std::uint8_t> bytes;
};

// zlib's own inflate, independent of the filter's loops.
InflateResult zlib_inflate(const std::uint8_t* data, std::size_t n)
{
    InflateResult result;
    // Zeroing leaves the allocator hooks null, which tells zlib to use its own.
    z_stream s {};
    inflateInit(&s);
    s.next_in = const_cast<std::uint8_t*>(data);
    s.avail_in = static_cast<uInt>(n);
    // Output stops at 1 MiB, which is enough for the largest message passed here, 200000 bytes.
    std::vector<std::uint8_t> out(1 << 20);
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    // A stream that was flushed but not closed gives Z_OK, and one with a final block gives
    // Z_STREAM_END; ok accepts both and finished tells them apart.
    int rc = inflate(&s, Z_SYNC_FLUSH);
    result.ok = rc == Z_OK || rc == Z_STREAM_END;
    result.finished = rc == Z_STREAM_END;
    out.resize(out.size() - s.avail_out);
    result.bytes = out;
    inflateEnd(&s);
    return result;
}

// Produces a stream that ends in a sync flush and has no final block, the same form the filter's
// encoder is tested for.
std::vector<std::uint8_t> zlib_sync_deflate(const std::vector<std::uint8_t>& in)
{
    z_stream s {};
    deflateInit(&s, Z_BEST_COMPRESSION);
    // deflateBound is meant for a single Z_FINISH call, so the 64 spare bytes leave room for the
    // flush marker.
    std::vector<std::uint8_t> out(deflateBound(&s, in.size()) + 64);
    s.next_in = const_cast<std::uint8_t*>(in.data());
    s.avail_in = static_cast<uInt>(in.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_SYNC_FLUSH);
    out.resize(out.size() - s.avail_out);
    deflateEnd(&s);
    return out;
}

// The caller must know that a whole 20-byte header lies at the offset; nothing is checked here.
NkbStepHeader header_at(const CNkbBuffer& b, std::size_t offset)
{
    return Nkb_ReadStepHeader(b.GetData() + offset);
}

} // namespace

TEST(CNkbPacketFilter, StepsNotAppliedStillWriteTheirHeaders)
{
    CNkbPacketFilter filter(nullptr, 0, 0, 0);
    CNkbBuffer b;
    b.Append("hello", 5);
    ASSERT_EQ(filter.Process(b, kEncode), 1);
    // Two little-endian headers, then the text. The inner one has flags 0 and both lengths 5; the
    // outer one has both lengths 0x19 = 25, which is the inner header's 20 bytes plus 5.
    auto expected = nettest::from_hex("00000000 19000000 00000000 00000000 19000000"
                                      "00000000 05000000 00000000 00000000 05000000 68656c6c6f");
    EXPECT_EQ(contents(b), expected);
    ASSERT_EQ(filter.Process(b, kDecode), 1);
    EXPECT_EQ(contents(b), std::vector<std::uint8_t>({ 'h', 'e', 'l', 'l', 'o' }));
    EXPECT_EQ(filter.Process(b, 3), 0);
}

TEST(CNkbPacketFilter, CipherStepOfAWholeBlockInputAddsAZeroBlock)
{
    // 16 bytes, to match the 128-bit key size given to the filter.
    auto key = nettest::random_bytes(16, 99);
    CNkbPacketFilter filter(key.data(), 128, 0x100, 0);
    auto message = nettest::random_bytes(48, 1);
    CNkbBuffer b;
    b.Append(message.data(), message.size());
    ASSERT_EQ(filter.CipherStep(b, kEncode), 1);
    // 48 is already a multiple of 16, yet a further block is added: 48 + 16 = 64 bytes after the
    // 20-byte header.
    ASSERT_EQ(b.GetSize(), 20u + 64u);
    NkbStepHeader h = header_at(b, 0);
    EXPECT_EQ(h.flags, 0x100u);
    EXPECT_EQ(h.input_length, 48u);
    EXPECT_EQ(h.output_length, 64u);
    // The OR is zero only if both words between the length fields are zero.
    EXPECT_EQ(platform::LoadLe32(b.GetData(8)) | platform::LoadLe32(b.GetData(12)), 0u);
    // The added block is expected as plain zeros in the encoded output, not as cipher text.
    for (std::size_t i = 20 + 48; i < 20 + 64; ++i)
        EXPECT_EQ(*b.GetData(i), 0) << i;
    ASSERT_EQ(filter.CipherStep(b, kDecode), 1);
    EXPECT_EQ(contents(b), message);
}

TEST(CNkbPacketFilter, SeventeenBytesEncipherToThirtyTwo)
{
    auto key = nettest::random_bytes(16, 3);
    CNkbPacketFilter filter(key.data(), 128, 0x100, 0);
    auto message = nettest::random_bytes(17, 2);
    CNkbBuffer b;
    b.Append(message.data(), message.size());
    ASSERT_EQ(filter.CipherStep(b, kEncode), 1);
    // 17 bytes need two 16-byte blocks, so the body is 32 bytes and the buffer 20 + 32 = 52.
    EXPECT_EQ(header_at(b, 0).output_length, 32u);
    EXPECT_EQ(b.GetSize(), 52u);
    ASSERT_EQ(filter.CipherStep(b, kDecode), 1);
    EXPECT_EQ(contents(b), message);
}

TEST(CNkbPacketFilter, DecodeRefusesLengthFieldsThatDoNotMatch)
{
    auto key = nettest::random_bytes(16, 4);
    // Both steps are switched on, so the encoded bytes carry a cipher layer and a compression
    // layer.
    CNkbPacketFilter filter(key.data(), 128, 0x100, 0x400);
    auto message = nettest::random_bytes(100, 8);
    CNkbBuffer good;
    good.Append(message.data(), message.size());
    ASSERT_EQ(filter.Process(good, kEncode), 1);
    auto encoded = contents(good);

    // Each change is made to a fresh copy of the encoded bytes, so the edits don't add up.
    auto decode_with = [&](auto change) {
        auto bytes = encoded;
        change(bytes);
        CNkbBuffer b;
        b.Append(bytes.data(), bytes.size());
        return filter.Process(b, kDecode);
    };
    // The untouched copy must decode, which shows that the refusals below come from the edits
    // alone.
    EXPECT_EQ(decode_with([](auto&) {}), 1);
    // Raises the length word at offset 16 by one, so it no longer agrees with the body.
    EXPECT_EQ(decode_with(
                  [](auto& b) { platform::StoreLe32(b.data() + 16, platform::LoadLe32(b.data() + 16) + 1); }),
              0);
    // Makes the length word at offset 4 one larger than the one at offset 16.
    EXPECT_EQ(decode_with(
                  [](auto& b) { platform::StoreLe32(b.data() + 4, platform::LoadLe32(b.data() + 16) + 1); }),
              0);
    // Replaces the flags word with a bit this filter was not created with.
    EXPECT_EQ(decode_with([](auto& b) { platform::StoreLe32(b.data(), 0x200); }), 0);
    // Ten bytes can't hold even one header.
    EXPECT_EQ(decode_with([](auto& b) { b.resize(10); }), 0);
    // The header is intact, but the body is one byte shorter than it says.
    EXPECT_EQ(decode_with([](auto& b) { b.pop_back(); }), 0);
}

TEST(CNkbPacketFilter, OneByteCompressesToAnUnfinishedStream)
{
    CNkbPacketFilter filter(nullptr, 0, 0, 0x400);
    CNkbBuffer b;
    b.Append("Z", 1);
    ASSERT_EQ(filter.CompressStep(b, kEncode), 1);
    NkbStepHeader h = header_at(b, 0);
    EXPECT_EQ(h.flags, 0x400u);
    EXPECT_EQ(h.input_length, 1u);
    ASSERT_EQ(h.output_length, b.GetSize() - 20);
    const std::uint8_t* z = b.GetData(20);
    // Ends with the sync-flush marker; zlib inflates it but never reaches a final block.
    ASSERT_GE(h.output_length, 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(z + h.output_length - 4, z + h.output_length),
              std::vector<std::uint8_t>({ 0x00, 0x00, 0xff, 0xff }));
    InflateResult inflated = zlib_inflate(z, h.output_length);
    EXPECT_TRUE(inflated.ok);
    EXPECT_FALSE(inflated.finished);
    EXPECT_EQ(inflated.bytes, std::vector<std::uint8_t>({ 'Z' }));
    // The filter's decoder has to accept a stream that never reaches a final block.
    ASSERT_EQ(filter.CompressStep(b, kDecode), 1);
    EXPECT_EQ(contents(b), std::vector<std::uint8_t>({ 'Z' }));
}

TEST(CNkbPacketFilter, CompressedMessagesInflateWithZlibAndZlibStreamsDecode)
{
    CNkbPacketFilter filter(nullptr, 0, 0, 0x400);
    for (std::size_t n : { 10u, 4000u, 40000u, 200000u }) {
        // Seeding with the size gives each length its own data and keeps a failure repeatable.
        std::vector<std::uint8_t> message = nettest::random_bytes(n, static_cast<std::uint32_t>(n));
        for (std::size_t i = 0; i < n; i += 3)
            message[i] = 'a'; // some redundancy
        CNkbBuffer b;
        b.Append(message.data(), n);
        ASSERT_EQ(filter.CompressStep(b, kEncode), 1);
        InflateResult inflated = zlib_inflate(b.GetData(20), b.GetSize() - 20);
        ASSERT_TRUE(inflated.ok) << n;
        EXPECT_EQ(inflated.bytes, message) << n;

        // Now the other way round: zlib makes the stream, the test writes the header, and the
        // filter must decode it.
        auto stream = zlib_sync_deflate(message);
        CNkbBuffer theirs;
        std::uint8_t header[20];
        Nkb_WriteStepHeader(
            { 0x400, static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(stream.size()) }, header);
        theirs.Append(header, 20);
        theirs.Append(stream.data(), stream.size());
        ASSERT_EQ(filter.CompressStep(theirs, kDecode), 1) << n;
        EXPECT_EQ(contents(theirs), message) << n;
    }
}

TEST(CNkbPacketFilter, PythonZlibInflatesOurStream)
{
    if (std::system("python3 -c 'import zlib' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with zlib is not installed";
    CNkbPacketFilter filter(nullptr, 0, 0, 0x400);
    std::string text;
    // The number repeats every 37 pieces, so the text has long matches for the compressor to find.
    for (int i = 0; i < 500; ++i)
        text += "tile " + std::to_string(i % 37) + ";";
    CNkbBuffer b;
    b.Append(text.data(), text.size());
    ASSERT_EQ(filter.CompressStep(b, kEncode), 1);
    // The process id keeps test runs going on at the same time out of each other's directories.
    auto dir = std::filesystem::temp_directory_path() / ("quli-net-py-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the file is complete before
    // Python opens it.
    std::ofstream(dir / "in.z", std::ios::binary)
        .write(reinterpret_cast<const char*>(b.GetData(20)), static_cast<std::streamsize>(b.GetSize() - 20));
    // Uses decompressobj because zlib.decompress raises an error on a stream without a final
    // block.
    std::string command = "python3 -c \"import zlib,sys; d=zlib.decompressobj(); "
                          "sys.stdout.buffer.write(d.decompress(open(sys.argv[1],'rb').read()))\" " +
                          (dir / "in.z").string() + " > " + (dir / "out").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream out(dir / "out", std::ios::binary);
    std::string inflated((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_EQ(inflated, text);
    std::filesystem::remove_all(dir);
}

TEST(CNkbPacketFilter, CompressionFlagsWithoutTheZlibBitSendUncompressed)
{
    // 0x100 lacks the 0x400 bit, so the step writes flags 0 and equal lengths, 3 and 3, and leaves
    // the body uncompressed.
    CNkbPacketFilter filter(nullptr, 0, 0, 0x100);
    CNkbBuffer b;
    b.Append("abc", 3);
    ASSERT_EQ(filter.CompressStep(b, kEncode), 1);
    NkbStepHeader h = header_at(b, 0);
    EXPECT_EQ(h.flags, 0u);
    EXPECT_EQ(h.input_length, 3u);
    EXPECT_EQ(h.output_length, 3u);
}

TEST(CNkbPacketFilter, InflatedSizeIsBounded)
{
    // Zeros shrink to a tiny stream, so a short message can stand for 2 MiB of output.
    std::vector<std::uint8_t> zeros(2 * 1024 * 1024, 0);
    auto stream = zlib_sync_deflate(zeros);
    CNkbPacketFilter filter(nullptr, 0, 0, 0x400);
    CNkbBuffer b;
    std::uint8_t header[20];
    Nkb_WriteStepHeader(
        { 0x400, static_cast<std::uint32_t>(zeros.size()), static_cast<std::uint32_t>(stream.size()) },
        header);
    b.Append(header, 20);
    b.Append(stream.data(), stream.size());
    // The header states the true sizes, so the refusal is due to the inflated size and not to a
    // mismatch.
    EXPECT_EQ(filter.CompressStep(b, kDecode), 0);

    // Exactly 1 MiB must still decode, which puts the limit at or above 1 MiB and below 2 MiB.
    zeros.resize(1024 * 1024);
    stream = zlib_sync_deflate(zeros);
    Nkb_WriteStepHeader(
        { 0x400, static_cast<std::uint32_t>(zeros.size()), static_cast<std::uint32_t>(stream.size()) },
        header);
    // Assign starts the buffer afresh, whatever the refused decode left in it.
    b.Assign(header, 20);
    b.Append(stream.data(), stream.size());
    EXPECT_EQ(filter.CompressStep(b, kDecode), 1);
    EXPECT_EQ(b.GetSize(), zeros.size());
}

TEST(CNkbPacketFilter, TransformFileRoundTrip)
{
    auto dir = std::filesystem::temp_directory_path() / ("quli-net-file-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto data = nettest::random_bytes(10000, 77);
    std::ofstream(dir / "plain", std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    auto key = nettest::random_bytes(16, 78);
    CNkbPacketFilter filter(key.data(), 128, 0x100, 0);
    // 10000 is 2 x 4096 + 1808, so the file is not a whole multiple of the size passed here.
    ASSERT_EQ(filter.TransformFile((dir / "plain").string(), (dir / "sealed").string(), 4096, kEncode), 1);
    ASSERT_EQ(filter.TransformFile((dir / "sealed").string(), (dir / "opened").string(), 4096, kDecode), 1);
    std::ifstream in(dir / "opened", std::ios::binary);
    std::vector<std::uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, data);
    // An input file that doesn't exist gives result 0.
    EXPECT_EQ(filter.TransformFile((dir / "missing").string(), (dir / "x").string(), 4096, kEncode), 0);
    std::filesystem::remove_all(dir);
}
