/*
 * Tests the client's sound, JPEG, screen conversion and drawing helpers against fakes, generated
 * data and outside tools. Wave files are built in memory byte by byte, written to a per-process
 * folder and played through a device that records or times the calls instead of making sound.
 * Drawn pictures are checked pixel by pixel, while the JPEG is decoded by the ImageMagick
 * commands. The sound folder and device stay set between calls, so the sound tests that set them
 * clear them again before their local device is destroyed.
 */
#include "TestApp.h"
#include "client/Drawing.h"
#include "client/ResourceSound.h"
#include "client/Screenshot.h"
#include "client/core/JpegWriter.h"
#include "engine/audio/AudioBackend.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

// The process id keeps test programs running side by side apart. An existing folder is accepted,
// so each test passes a name of its own and removes the folder at its end.
std::filesystem::path temp_dir(const char* what)
{
    auto dir =
        std::filesystem::temp_directory_path() / ("quli-util-" + std::to_string(::getpid()) + "-" + what);
    std::filesystem::create_directories(dir);
    return dir;
}

// Gives back the standard output alone; the exit status is dropped, and a command that cannot
// start gives an empty string, which the callers' comparisons then reject. Lines longer than the
// buffer arrive in pieces and are joined again.
std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe))
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}

struct FakeDevice : engine::AudioBackend
{
    std::vector<std::pair<std::size_t, bool>> played;
    std::int64_t open_music(const std::string&) override { return -1; }
    void play_music() override {}
    void rewind_music() override {}
    void close_music() override {}
    engine::MusicMode music_mode() const override { return engine::MusicMode::NotOpen; }
    bool play_system_sound_file(const std::string&, bool) override { return false; }
    bool play_system_sound_memory(std::span<const std::uint8_t> bytes, bool no_stop) override
    {
        played.emplace_back(bytes.size(), no_stop);
        return true;
    }
    bool open_device() override { return true; }
    void close_device() override {}
    engine::SampleHandle load_sample_file(const std::string&, int) override { return 0; }
    engine::SampleHandle load_sample_memory(std::span<const std::uint8_t>, int) override { return 0; }
    void play_sample(engine::SampleHandle) override {}
};

// A wave file: 16-bit mono PCM at 22050 Hz of `ms` milliseconds, with an odd-sized chunk before
// its format when `padded`; `data_claim` overrides the data chunk's size field.
std::vector<std::uint8_t> wave(int ms, bool padded = false, std::int64_t data_claim = -1)
{
    std::vector<std::uint8_t> out;
    // Copies exactly four bytes, so a three-letter literal brings its terminating zero along,
    // which serves as the pad byte of the LIST chunk.
    auto text = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(t[i]));
    };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    // Two bytes per sample make 44100 bytes a second: 500 ms is 22050 bytes, 90 ms is 3969. The
    // product is formed in int, so ms must stay below 48696.
    const std::uint32_t data = static_cast<std::uint32_t>(22050 * 2 * ms / 1000);
    text("RIFF");
    u32(0); // what the chunks hold is what counts
    text("WAVE");
    if (padded) {
        text("LIST");
        u32(3);
        text("abc"); // three bytes and the pad byte
    }
    text("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    u32(22050 * 2);
    u16(2);
    u16(16);
    text("data");
    u32(data_claim >= 0 ? static_cast<std::uint32_t>(data_claim) : data);
    for (std::uint32_t i = 0; i < data; ++i)
        out.push_back(0);
    return out;
}

// A system channel that is busy for each sound's length from its start, as a real one is.
struct TimedDevice : FakeDevice
{
    std::chrono::steady_clock::time_point busy_until {};
    std::vector<bool> started;
    bool play_system_sound_memory(std::span<const std::uint8_t> bytes, bool no_stop) override
    {
        const auto now = std::chrono::steady_clock::now();
        // Only a no-stop sound can be refused; any other one cuts off what is playing and restarts
        // the busy time with its own length.
        const bool plays = !(no_stop && now < busy_until);
        started.push_back(plays);
        if (plays)
            busy_until = now + client::WaveSoundLength(bytes).value_or(std::chrono::milliseconds(0));
        return plays;
    }
};

} // namespace

TEST(ResourceSound, TheLengthOfAWaveIsItsDataAtItsByteRate)
{
    using std::chrono::milliseconds;
    EXPECT_EQ(client::WaveSoundLength(wave(500)), milliseconds(500));
    EXPECT_EQ(client::WaveSoundLength(wave(90, true)), milliseconds(90));             // a padded chunk before
    EXPECT_EQ(client::WaveSoundLength(wave(200, false, 1 << 30)), milliseconds(200)); // as far as it holds
    std::vector<std::uint8_t> no_rate = wave(100);
    // Without the LIST chunk the layout is fixed: the format body starts at byte 20 and its byte
    // rate lies at 28 to 31. A length cannot be worked out from a rate of zero.
    no_rate[28] = no_rate[29] = no_rate[30] = no_rate[31] = 0; // the format's byte rate
    EXPECT_EQ(client::WaveSoundLength(no_rate), std::nullopt);
    std::vector<std::uint8_t> not_wave = wave(100);
    not_wave[8] = 'X';
    EXPECT_EQ(client::WaveSoundLength(not_wave), std::nullopt);
    const std::vector<std::uint8_t> whole = wave(100);
    EXPECT_EQ(client::WaveSoundLength(std::span(whole).first(30)), std::nullopt); // cut in its format
    EXPECT_EQ(client::WaveSoundLength({}), std::nullopt);
}

// A sound asked for without the asynchronous flag returns once it has played, so that a no-stop
// sound right after it plays; an asynchronous one returns at once, and the no-stop sound after it
// is refused while it plays.
TEST(ResourceSound, ASynchronousSoundReturnsOnceItHasPlayed)
{
    using namespace std::chrono;
    auto dir = temp_dir("sync-sound");
    auto write = [&](int id, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(dir / (std::to_string(id) + ".wav"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    // The lengths leave wide margins: 300 ms to make the wait measurable, 3000 ms so that the
    // channel is still busy for the later calls, 50 ms for the sound that asks for no-stop.
    write(29103, wave(300));
    write(29106, wave(3000));
    write(29104, wave(50));
    client::SetResourceSoundFolder(dir);
    TimedDevice device;
    client::SetResourceSoundDevice(&device);

    auto started = steady_clock::now();
    client::PlayResourceSoundFlags(29103, 0);
    EXPECT_GE(steady_clock::now() - started, milliseconds(300));
    // This plays just because the call before has waited: had it returned early, the channel would
    // still be busy and the second entry of started would be false.
    client::PlayResourceSoundFlags(29104, client::snd::kAsync | client::snd::kNoStop);

    started = steady_clock::now();
    client::PlayResourceSoundFlags(29106, client::snd::kAsync);
    client::PlayResourceSoundFlags(29104, client::snd::kAsync | client::snd::kNoStop);
    EXPECT_LT(steady_clock::now() - started, milliseconds(3000));

    // Refused by the no-stop rule, a synchronous sound does not wait.
    started = steady_clock::now();
    client::PlayResourceSoundFlags(29106, client::snd::kNoStop);
    // Waiting for its own 3000 ms would overshoot this limit, so the elapsed time shows that a
    // refused sound is not waited for.
    EXPECT_LT(steady_clock::now() - started, milliseconds(2500));
    client::SetResourceSoundDevice(nullptr);
    client::SetResourceSoundFolder({});
    EXPECT_EQ(device.started, (std::vector<bool> { true, true, true, false, false }));
    std::filesystem::remove_all(dir);
}

TEST(JpegWriter, AReferenceDecoderReadsSizeQualityAndOrientation)
{
    auto dir = temp_dir("jpeg");
    const int width = 40, height = 30;
    // Bottom row first: the bottom half red, the top half blue.
    std::vector<std::uint8_t> pixels(width * height * 3);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            // Rows follow each other without padding, 120 bytes each, so row 15, the first blue
            // one, starts at byte 1800.
            std::uint8_t* p = &pixels[(row * width + x) * 3];
            bool bottom = row < height / 2;
            p[0] = bottom ? 255 : 0;
            p[2] = bottom ? 0 : 255;
        }
    auto file = dir / "shot.jpg";
    ASSERT_EQ(client::WriteRgbToJpegFile(file, pixels.data(), width, height, 75), 1);
    EXPECT_EQ(run("identify -format '%m %w %h %Q' " + file.string()), "JPEG 40 30 75");
    // The top-left pixel is blue, the bottom-left red.
    auto top =
        run("convert " + file.string() + " -format '%[fx:int(255*p{2,2}.b)] %[fx:int(255*p{2,2}.r)]' info:");
    // Position 2,27 is counted from the top, which makes it source row 2 and red. Position 2,2 is
    // source row 27 and blue, so a picture stored upside down would swap them.
    auto bottom = run("convert " + file.string() +
                      " -format '%[fx:int(255*p{2,27}.r)] %[fx:int(255*p{2,27}.b)]' info:");
    int tb = 0, tr = 0, br = 0, bb = 0;
    ASSERT_EQ(std::sscanf(top.c_str(), "%d %d", &tb, &tr), 2);
    ASSERT_EQ(std::sscanf(bottom.c_str(), "%d %d", &br, &bb), 2);
    // JPEG is lossy, so the channels are held to wide bounds instead of exactly 255 and 0.
    EXPECT_GT(tb, 200);
    EXPECT_LT(tr, 60);
    EXPECT_GT(br, 200);
    EXPECT_LT(bb, 60);

    EXPECT_EQ(client::WriteRgbToJpegFile(file, nullptr, width, height, 75), 0);
    EXPECT_EQ(client::WriteRgbJpeg(dir / "none" / "x.jpg", pixels, width, height, 75),
              client::JpegResult::CannotOpen);
    EXPECT_EQ(client::JpegOpenFailureText("a.jpg"), "JpegFile :\nCan't open a.jpg\n");
    EXPECT_EQ(client::WriteRgbJpeg(dir / "short.jpg", std::span(pixels).first(10), width, height, 75),
              client::JpegResult::NoPixels);
    std::filesystem::remove_all(dir);
}

TEST(ScreenBits, ThirtyTwoAndSixteenBitsConvertOtherDepthsDoNot)
{
    // Two pixels per row, rows padded to 12 bytes (32 bits) and 8 bytes (16 bits).
    std::vector<std::uint8_t> bits32 { 1, 2, 3, 0, 4, 5, 6, 0, 9, 9, 9, 9 };
    auto rgb = client::ConvertScreenBits(32, bits32, 2, 1, 12);
    ASSERT_TRUE(rgb);
    EXPECT_EQ(*rgb, (std::vector<std::uint8_t> { 3, 2, 1, 6, 5, 4 }));

    // Five bits per channel with red on top: 0, 1, 31 packs to 0x003F and 30, 15, 2 to 0x79E2,
    // stored low byte first.
    auto pack = [](unsigned r, unsigned g, unsigned b) {
        return static_cast<std::uint16_t>(r << 10 | g << 5 | b);
    };
    std::uint16_t a = pack(0, 1, 31), b = pack(30, 15, 2);
    std::vector<std::uint8_t> bits16 {
        std::uint8_t(a), std::uint8_t(a >> 8), std::uint8_t(b), std::uint8_t(b >> 8), 0xEE, 0xEE, 0xEE, 0xEE
    };
    rgb = client::ConvertScreenBits(16, bits16, 2, 1, 8); // a padded row length is honoured
    ASSERT_TRUE(rgb);
    // Zero stays 0 and the other values fit 8 * (v + 1) capped at 255: 1 gives 16, 15 gives 128,
    // 30 gives 248 and 31 gives 255.
    EXPECT_EQ(*rgb, (std::vector<std::uint8_t> { 0, 16, 255, 248, 128, 24 }));

    EXPECT_FALSE(client::ConvertScreenBits(24, bits32, 2, 1, 12));
    EXPECT_FALSE(client::ConvertScreenBits(32, bits32, 2, 2, 12)); // too few bytes
}

TEST(Drawing, TransparentCopyLeavesTheKeyColourOut)
{
    QImage source(4, 1, QImage::Format_RGB32);
    source.setPixel(0, 0, qRgb(255, 0, 255));
    source.setPixel(1, 0, qRgb(10, 20, 30));
    source.setPixel(2, 0, qRgb(255, 0, 255));
    source.setPixel(3, 0, qRgb(1, 2, 3));
    QImage target(4, 1, QImage::Format_RGB32);
    target.fill(qRgb(7, 7, 7));
    QPainter painter(&target);
    // Source pixels 0 to 2 go to target pixels 1 to 3. Two of them have the key colour, so just
    // target pixel 2 changes; source pixel 3 lies outside the width of 3.
    client::DrawTransparentBitmap(painter, 1, 0, 3, 1, source, 0, 0, QColor(255, 0, 255));
    EXPECT_EQ(painter.background().color(), QColor(Qt::white));
    EXPECT_EQ(painter.pen().color(), QColor(Qt::black));
    painter.end();
    EXPECT_EQ(target.pixel(0, 0), qRgb(7, 7, 7));
    EXPECT_EQ(target.pixel(1, 0), qRgb(7, 7, 7));
    EXPECT_EQ(target.pixel(2, 0), qRgb(10, 20, 30));
    EXPECT_EQ(target.pixel(3, 0), qRgb(7, 7, 7));
}

TEST(Drawing, TilesAlignToMultiplesOfTheBitmapSize)
{
    // QPixmap needs a GUI application object, unlike the QImage painting in the test above.
    client_test::app();
    QImage tile(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            tile.setPixel(x, y, qRgb(x * 50, y * 100, 0));
    QImage target(10, 6, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        client::TileBitmap(painter, QRect(1, 1, 7, 4), QPixmap::fromImage(tile), Qt::green);
    }
    // Tiles are counted from the target's origin, not from the rectangle's corner: target pixel
    // 1,1 shows tile pixel 1,1 and target pixel 4,2 shows tile pixel 1,0.
    for (int y = 1; y < 5; ++y)
        for (int x = 1; x < 8; ++x)
            EXPECT_EQ(target.pixel(x, y), tile.pixel(x % 3, y % 2)) << x << "," << y;
    EXPECT_EQ(target.pixel(8, 1), qRgb(255, 255, 255)); // clipped at the right edge
    EXPECT_EQ(target.pixel(1, 5), qRgb(255, 255, 255));

    QImage plain(4, 4, QImage::Format_RGB32);
    plain.fill(Qt::white);
    {
        QPainter painter(&plain);
        // A null pixmap has no size to tile with, so the colour fills the rectangle instead.
        client::TileBitmap(painter, QRect(0, 0, 2, 2), QPixmap(), QColor(0, 0, 255));
    }
    EXPECT_EQ(plain.pixel(1, 1), qRgb(0, 0, 255));
    EXPECT_EQ(plain.pixel(2, 2), qRgb(255, 255, 255));
}

TEST(Drawing, TextExtentGrowsWithTheText)
{
    client_test::app();
    QFont font;
    font.setPixelSize(12);
    QSize one, two;
    client::GetTextExtentInFont(one, font, "麻");
    client::GetTextExtentInFont(two, font, "麻将");
    // Fonts differ between machines, so widths are compared with each other and not with fixed
    // numbers; the height must not depend on the text.
    EXPECT_GT(one.width(), 0);
    EXPECT_GT(two.width(), one.width());
    EXPECT_EQ(one.height(), two.height());
}

TEST(ResourceSound, PlaysTheWaveFileOfTheIdWithTheNoStopRule)
{
    auto dir = temp_dir("sound");
    // Not a valid wave, just 44 bytes: the fake device looks at the size alone.
    std::ofstream(dir / "29014.wav", std::ios::binary) << std::string(44, 'R');
    client::SetResourceSoundFolder(dir);
    FakeDevice device;
    client::PlayResourceSound(29014); // no device yet: nothing
    client::SetResourceSoundDevice(&device);
    client::PlayResourceSound(29014);
    client::PlayResourceSoundFlags(29014, client::snd::kAsync);
    client::PlayResourceSound(29015); // missing: nothing
    client::SetResourceSoundDevice(nullptr);
    client::SetResourceSoundFolder({});
    ASSERT_EQ(device.played.size(), 2u);
    // The plain call asks for no-stop, while explicit flags without kNoStop pass false.
    EXPECT_EQ(device.played[0], std::make_pair(std::size_t(44), true));
    EXPECT_EQ(device.played[1], std::make_pair(std::size_t(44), false));
    std::filesystem::remove_all(dir);
}
