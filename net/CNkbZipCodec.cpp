/*
 * Runs message bodies through zlib in memory, in either direction. Transform picks a buffer
 * function from the flags; that function wraps input and output in a reader and a capped writer
 * and hands both to a stream loop, which moves the data piece by piece through two fixed-size
 * areas. A failure comes back as false from the loop, then as 0 with the output emptied. Calls
 * share no state, since a zlib stream lives inside one loop call.
 */
#include "net/CNkbZipCodec.h"

#include "net/CNkbMemStream.h"
#include "net/NkbLimits.h"
#include "net/NkbLog.h"

#include <zlib.h>

namespace net {

namespace {

constexpr std::size_t kDeflateInPiece = 32768;
constexpr std::size_t kDeflateOutArea = 4096;
constexpr std::size_t kInflateInPiece = 4096;
constexpr std::size_t kInflateOutArea = 32768;
constexpr std::size_t kMaxCompressedBytes = 64 * 1024 * 1024;

} // namespace

bool Nkb_Deflate(CNkbMemWriter& writer, CNkbMemReader& reader)
{
    z_stream stream {};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    std::vector<std::uint8_t> in(kDeflateInPiece);
    std::vector<std::uint8_t> out(kDeflateOutArea);
    bool ok = true;
    while (ok) {
        std::size_t got = reader.Read(in.data(), in.size());
        if (got == 0)
            break;
        stream.next_in = in.data();
        stream.avail_in = static_cast<uInt>(got);
        // A full output area means zlib may hold more for this piece, so the loop repeats until a
        // pass leaves room. Input that hardly compresses fills the 4096-byte area about eight
        // times for one 32768-byte piece.
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            // Flushing at each piece pushes out all that was read so far, so the data can be
            // expanded in full without a Z_FINISH call.
            int rc = deflate(&stream, Z_SYNC_FLUSH);
            if (rc == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            std::size_t produced = out.size() - stream.avail_out;
            if (rc == Z_BUF_ERROR || produced == 0)
                break;
            if (!writer.Write(out.data(), produced)) {
                ok = false;
                break;
            }
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return ok;
}

bool Nkb_Inflate(CNkbMemWriter& writer, CNkbMemReader& reader)
{
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return false;
    std::vector<std::uint8_t> in(kInflateInPiece);
    std::vector<std::uint8_t> out(kInflateOutArea);
    bool ok = true;
    bool finished = false;
    while (ok && !finished) {
        std::size_t got = reader.Read(in.data(), in.size());
        // Running out of input is a normal end here, because a sync-flushed message has no final
        // block to wait for.
        if (got == 0)
            break;
        stream.next_in = in.data();
        stream.avail_in = static_cast<uInt>(got);
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            int rc = inflate(&stream, Z_SYNC_FLUSH);
            // Z_BUF_ERROR just means no progress was possible, as when the previous pass used up
            // the input and exactly filled the area.
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                ok = false;
                break;
            }
            std::size_t produced = out.size() - stream.avail_out;
            if (produced && !writer.Write(out.data(), produced)) {
                Nkb_Log("inflated message over %zu bytes dropped", kMaxInflatedBytes);
                ok = false;
                break;
            }
            if (rc == Z_STREAM_END) {
                finished = true;
                break;
            }
            if (rc == Z_BUF_ERROR || produced == 0)
                break;
        } while (stream.avail_out == 0);
    }
    inflateEnd(&stream);
    return ok;
}

int Nkb_CompressBuffer(const std::uint8_t* input, std::size_t length, std::vector<std::uint8_t>& output)
{
    output.clear();
    CNkbMemReader reader(input, length);
    CNkbMemWriter writer(output, kMaxCompressedBytes);
    // Empty input writes nothing and so gives 0, just like a failure; a partial result is cleared
    // so that the caller never sees it.
    if (!Nkb_Deflate(writer, reader) || output.empty()) {
        output.clear();
        return 0;
    }
    return 1;
}

int Nkb_UncompressBuffer(const std::uint8_t* input, std::size_t length, std::vector<std::uint8_t>& output)
{
    output.clear();
    CNkbMemReader reader(input, length);
    CNkbMemWriter writer(output, kMaxInflatedBytes);
    if (!Nkb_Inflate(writer, reader) || output.empty()) {
        output.clear();
        return 0;
    }
    return 1;
}

int CNkbZipCodec::Transform(const std::uint8_t* input, std::size_t length, std::vector<std::uint8_t>& output,
                            std::uint32_t flags) const
{
    if (!(flags & kFilterZlib))
        return 0;
    // Encode is tested first, so flags 0x403 compress. With 0x400 alone the result is 0 and output
    // keeps its old content.
    if (flags & kFilterEncode)
        return Nkb_CompressBuffer(input, length, output);
    if (flags & kFilterDecode)
        return Nkb_UncompressBuffer(input, length, output);
    return 0;
}

} // namespace net
