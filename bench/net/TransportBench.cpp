// Transport hot paths side by side with their references: AES-128-ECB against OpenSSL, CRC-32
// against zlib (each also on its portable table path), message encode and decode, and the receive
// path on many frames in one read.

#include "net/CAESCipher.h"
#include "net/CNkbAesCodec.h"
#include "net/CNkbBuffer.h"
#include "net/CNkbCrc32.h"
#include "net/NkbFrameReceiver.h"
#include "net/NkbFrameWriter.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <random>
#include <vector>

using namespace net;

namespace {

// The generator is seeded afresh with the same value on each call, so results repeat from run to
// run and a shorter buffer is a prefix of a longer one. Competing benchmarks of one size therefore
// work on identical bytes.
std::vector<std::uint8_t> random_bytes(std::size_t n)
{
    std::mt19937 rng(42);
    std::vector<std::uint8_t> out(n);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng());
    return out;
}

// Shared by the ciphers and the message benchmarks. It lives for the whole program, which the raw
// pointers taken from it rely on. By the fixed seed it equals the first 16 bytes of each longer
// buffer made here.
const std::vector<std::uint8_t> kKey = random_bytes(16);

// Goes through the codec that takes key, flags and data in one call, so its figure includes
// whatever the codec does around the bare cipher.
void BM_Aes128Ecb_Ours(benchmark::State& state)
{
    auto data = random_bytes(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> out(data.size() + 16);
    CNkbAesCodec codec;
    for (auto _ : state) {
        std::size_t m = 0;
        codec.Transform(kKey.data(), 128, data.data(), data.size(), out.data(), m, 0x101);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// The portable loops that processors without AES instructions run.
void BM_Aes128Ecb_Tables(benchmark::State& state)
{
    auto data = random_bytes(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> out(data.size() + 16);
    for (auto _ : state) {
        // Built and keyed anew in each iteration, so the key setup counts in the time, as it does
        // in the OpenSSL loop. Moving it out of the loop would make the two figures incomparable.
        CAESCipher cipher;
        cipher.SetKey(kKey.data(), 128);
        // Naming the path forces the table code even on a processor that has AES instructions.
        cipher.EncryptECB(AesPath::Tables, data.data(), data.size(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Aes128Ecb_OpenSsl(benchmark::State& state)
{
    auto data = random_bytes(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> out(data.size() + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        // Passing the key again on each pass repeats the key setup; only the allocation of the
        // context stays outside the timing.
        EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, kKey.data(), nullptr);
        // Set after the init that selects the cipher. Without padding the output is exactly as
        // long as the input, provided the input is a multiple of 16 bytes.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        int n = 0;
        // With whole blocks and no padding this call writes all of the output, so no final call is
        // needed: 4096 bytes are 256 blocks.
        EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size()));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Crc32_Ours(benchmark::State& state)
{
    auto data = random_bytes(static_cast<std::size_t>(state.range(0)));
    // The shared object is fetched before the loop, so the time covers the checksum alone.
    const CNkbCrc32& crc = CNkbCrc32::Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc.Compute(data.data(), data.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Same data and same object as the benchmark above; only the path argument differs, which pins the
// computation to the tables.
void BM_Crc32_Tables(benchmark::State& state)
{
    auto data = random_bytes(static_cast<std::size_t>(state.range(0)));
    const CNkbCrc32& crc = CNkbCrc32::Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc.Compute(CrcPath::Tables, data.data(), data.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Crc32_Zlib(benchmark::State& state)
{
    auto data = random_bytes(static_cast<std::size_t>(state.range(0)));
    // Zero is zlib's starting value for a new checksum, so each iteration computes a complete one
    // rather than continuing the last.
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0L, data.data(), static_cast<uInt>(data.size())));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// One source of filter settings for writer and receiver: both sides need the same key and modes,
// or the frames written here could not be read back.
NkbFrameOptions game_options()
{
    NkbFrameOptions options;
    // The filter is given a pointer into kKey, not an array of its own; 128 is the key length in
    // bits, matching the 16 bytes.
    options.filter = { kKey.data(), 128, 0x100, 0 };
    return options;
}

NkbMsgRecord record_of(std::size_t size)
{
    NkbMsgRecord record;
    record.SetMessageId(211000);
    auto payload = random_bytes(size);
    record.SetPayload(payload.data(), payload.size());
    return record;
}

// Record to frames as the game connection sends them: AES, no compression, CRC.
void BM_EncodeMessage(benchmark::State& state)
{
    NkbMsgRecord record = record_of(static_cast<std::size_t>(state.range(0)));
    NkbConnection connection;
    NkbFrameOptions options = game_options();
    CNkbBuffer out;
    for (auto _ : state) {
        // The writer appends to the buffer, so without this the output would grow with every
        // iteration.
        out.Clear();
        benchmark::DoNotOptimize(Nkb_WriteMessageFrames(record, options, connection, out));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Frames back to a record: cut, verify, join, decipher, decode.
void BM_DecodeMessage(benchmark::State& state)
{
    NkbMsgRecord record = record_of(static_cast<std::size_t>(state.range(0)));
    NkbConnection sender;
    CNkbBuffer frames;
    // Encoding happens once, before the timing; the loop then feeds the same frames again and
    // again to a single receiver.
    Nkb_WriteMessageFrames(record, game_options(), sender, frames);
    NkbFrameReceiver::Settings settings;
    settings.filter = game_options().filter;
    NkbFrameReceiver receiver(settings);
    std::size_t delivered = 0;
    // Both arguments are taken by value and dropped on return, so releasing each message is part
    // of the measured time.
    receiver.on_message = [&](auto, auto) { ++delivered; };
    std::vector<std::uint8_t> copy(frames.GetData(), frames.GetData() + frames.GetSize());
    for (auto _ : state)
        receiver.Feed(copy.data(), copy.size());
    // Each feed holds one complete message, so deliveries must equal iterations. A frame rejected
    // or left waiting would otherwise pass as a very fast decode.
    if (delivered != static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("messages lost");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Many 100-byte messages, range(0) bytes of frames in all, delivered in one read.
void BM_ReceivePathOneRead(benchmark::State& state)
{
    NkbMsgRecord record = record_of(100);
    NkbConnection sender;
    CNkbBuffer frames;
    std::size_t count = 0;
    // Frames pile up in one buffer until the target is reached. The last message may carry it past
    // the target, so the stream is usually a little longer than range(0).
    while (frames.GetSize() < static_cast<std::size_t>(state.range(0))) {
        Nkb_WriteMessageFrames(record, game_options(), sender, frames);
        ++count;
    }
    std::vector<std::uint8_t> stream(frames.GetData(), frames.GetData() + frames.GetSize());
    NkbFrameReceiver::Settings settings;
    settings.filter = game_options().filter;
    for (auto _ : state) {
        // A new receiver per iteration starts with no state from the last pass; its construction
        // is timed, but is spread over the whole stream.
        NkbFrameReceiver receiver(settings);
        std::size_t delivered = 0;
        receiver.on_message = [&](auto, auto) { ++delivered; };
        receiver.Feed(stream.data(), stream.size());
        // Checked on every pass, since the counter starts again at zero with each receiver.
        if (delivered != count)
            state.SkipWithError("messages lost");
    }
    state.counters["messages"] = static_cast<double>(count);
    // Counts the real stream length, frame overhead included, whereas the encode and decode
    // benchmarks count payload bytes only.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

} // namespace

// Sizes for the three AES benchmarks must stay multiples of 16, because the OpenSSL one runs
// without padding and would hold back a partial block.
BENCHMARK(BM_Aes128Ecb_Ours)->Arg(4096)->Arg(65536);
BENCHMARK(BM_Aes128Ecb_Tables)->Arg(4096)->Arg(65536);
BENCHMARK(BM_Aes128Ecb_OpenSsl)->Arg(4096)->Arg(65536);
BENCHMARK(BM_Crc32_Ours)->Arg(4096)->Arg(65536)->Arg(1 << 20);
BENCHMARK(BM_Crc32_Tables)->Arg(4096)->Arg(65536)->Arg(1 << 20);
BENCHMARK(BM_Crc32_Zlib)->Arg(4096)->Arg(65536)->Arg(1 << 20);
// Size 0 measures the fixed cost of a message without payload, and its byte rate is therefore
// zero. The pair 4000 and 4001 differs by one byte, so a jump in cost just past 4000 shows up
// directly.
BENCHMARK(BM_EncodeMessage)->Arg(0)->Arg(100)->Arg(4000)->Arg(4001)->Arg(65536);
BENCHMARK(BM_DecodeMessage)->Arg(0)->Arg(100)->Arg(4000)->Arg(4001)->Arg(65536);
BENCHMARK(BM_ReceivePathOneRead)->Arg(1 << 20)->Arg(2 << 20)->Unit(benchmark::kMillisecond);
