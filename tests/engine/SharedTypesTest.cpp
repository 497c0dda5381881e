/*
 * Checks fixed properties of shared engine types: the byte layout of the transform block and of
 * pixels, which palette a picture shows, what a draw record hands out, the form and length limit
 * of log text, the system error box, and the two clock modes. The log, message and clock tests
 * install a local object through a global setter and set null again before it goes out of scope. A
 * new test must do the same, or the global pointer would dangle into the tests that follow.
 */
#include "engine/audio/AudioBackend.h"
#include "engine/base/EngineClock.h"
#include "engine/base/EngineLog.h"
#include "engine/base/LogSink.h"
#include "engine/base/MessageSink.h"
#include "engine/entities/EntityDrawRecord.h"
#include "engine/entities/FrameList.h"
#include "engine/entities/ViewRecord.h"
#include "engine/pixels/EntityTransform.h"
#include "engine/pixels/ImageRes.h"
#include "engine/pixels/PixelBuffer.h"
#include "engine/text/GlyphSource.h"
#include "engine/text/TextStyle.h"
#include "platform/DailyLog.h"
#include "tests/engine/RecordingLog.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;
using enginetest::RecordingLog;

TEST(SharedTypes, TransformBlockKeepsItsByteLayout)
{
    // The mouse control copies the block as 64 bytes; words follow the angle in a fixed order.
    EntityTransform t;
    t.angle = 1.5;
    t.x = 0x11;
    t.z = 0x22;
    t.radius = 0x33;
    t.flags = display_flag::kClipRect;
    t.clip = Rect { 1, 2, 3, 4 };
    // Fourteen words are 56 bytes. The clip rectangle starts at word 11, so its third member is
    // the last one copied and its fourth lies beyond the array.
    std::int32_t words[14];
    std::memcpy(words, &t, sizeof words);
    EXPECT_EQ(words[4], 0x11);
    EXPECT_EQ(words[6], 0x22);
    EXPECT_EQ(words[9], 0x33);
    EXPECT_EQ(words[10], 0x2);
    EXPECT_EQ(words[11], 1);
    EXPECT_EQ(words[13], 3);
}

TEST(SharedTypes, PixelWordsAreBlueGreenRedAlphaInMemory)
{
    std::uint32_t p = MakePixel(1, 2, 3, 4);
    std::uint8_t bytes[4];
    std::memcpy(bytes, &p, 4);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(bytes[3], 4);
    // Red 0x10 lands in bits 16 to 23 and blue 0x30 in the lowest byte, with alpha filled in as
    // 0xFF.
    EXPECT_EQ(OpaquePixelOf(MakeColourRef(0x10, 0x20, 0x30)), 0xFF102030u);
}

TEST(SharedTypes, PixelSurfaceIsZeroedAndBuffersItself)
{
    PixelSurface surface(8, 8);
    EXPECT_EQ(surface.pixels().size(), 64u);
    PixelBuffer buffer = surface.buffer();
    // The buffer shares the surface's memory, so a write through it shows up in the surface.
    buffer.at(3, 2) = 0xFFFFFFFF;
    EXPECT_EQ(surface.at(3, 2), 0xFFFFFFFFu);
    EXPECT_EQ(buffer.colour_key, kKeyColour);
    // A negative side is accepted and leaves an empty buffer.
    surface.resize(-1, 5);
    EXPECT_TRUE(surface.buffer().empty());
}

TEST(SharedTypes, ImageViewFollowsTheOwningRecord)
{
    ImageRes image;
    image.width = 4;
    image.height = 2;
    image.frame_count = 3;
    image.flags = image_flag::kIndexed | image_flag::kAlpha;
    // Width 4, height 2, 3 frames and 2 bytes a pixel, index and alpha, make 48 bytes. The palette
    // below holds two colours of three bytes each.
    image.pixels.resize(4 * 2 * 3 * 2);
    image.palette.assign(6, 7);
    image.palette_count = 2;
    ImageView view = image.view();
    EXPECT_EQ(view.bytes_per_pixel(), 2);
    EXPECT_EQ(view.data_size, 48u);
    EXPECT_EQ(view.palette, image.palette.data());
    std::uint8_t shared[6] = {};
    // A shared palette takes precedence over the picture's own, which is still filled here. The
    // view is taken anew because the change comes after the first one.
    image.shared_palette = shared;
    EXPECT_EQ(image.view().palette, shared);
    EXPECT_EQ(BytesPerPixel(0), 4);
    EXPECT_EQ(BytesPerPixel(image_flag::kNamedPalette), 1);
}

TEST(SharedTypes, DrawRecordHandsOutOnlyItsOwnKindOfData)
{
    auto owned = std::make_unique<SpriteData>();
    // The plain pointer is taken before the move, since owned is null afterwards.
    SpriteData* sprite = owned.get();
    EntityDrawRecord record;
    record.kind = EntityKind::Sprite;
    record.data = std::move(owned);
    EXPECT_EQ(record.data_as<SpriteData>(), sprite);
    // Asking for another kind gives null instead of a wrongly cast pointer, and so does a record
    // without data.
    EXPECT_EQ(record.data_as<CloneData>(), nullptr);
    EntityDrawRecord empty;
    EXPECT_EQ(empty.data_as<SpriteData>(), nullptr);
}

TEST(SharedTypes, FrameListCountsItsKeys)
{
    FrameList list { 10, 20, { { 1, 0, 0, 100 }, { 1, 10, 0, 200 } }, 0, 0, nullptr };
    EXPECT_EQ(list.count(), 2);
    FrameListState state;
    EXPECT_EQ(state.speed, 1.0);
}

TEST(EngineLog, DailyLineAndFileNameHaveTheFixedFormat)
{
    platform::LocalTime t;
    t.year = 2026;
    t.month = 3;
    t.day = 5;
    t.hour = 9;
    t.minute = 7;
    t.second = 2;
    EXPECT_EQ(DailyLogSink::FileName(t), "Game20260305.log");
    EXPECT_EQ(DailyLogSink::FormatLine(t, "x"), "2026/03/05     09:07:02      x\r\n");

    platform::FakeClock clock;
    clock.set_local_time(t);
    std::string file, text;
    // The capture writes to locals by reference, so it is removed before they go out of scope.
    platform::DailyLog::instance().set_capture([&](std::string_view f, std::string_view s) {
        file = f;
        text = s;
    });
    DailyLogSink sink(clock);
    SetLogSink(&sink);
    // The text goes in as an argument, so its own "%d" must come out unchanged and not be
    // formatted a second time.
    WriteDailyLog("%s", "%d stays text");
    SetLogSink(nullptr);
    platform::DailyLog::instance().set_capture(nullptr);
    EXPECT_EQ(file, "Game20260305.log");
    EXPECT_EQ(text, "2026/03/05     09:07:02      %d stays text\r\n");
}

TEST(EngineLog, LongTextIsCutAt1023BytesOnACharacterBoundary)
{
    RecordingLog log;
    SetLogSink(&log);
    // 1022 bytes plus a two-byte character are 1024. A plain cut at 1023 would leave half the
    // character, so it is dropped whole and 1022 bytes remain. Single-byte text fills the full
    // 1023.
    std::string text(1022, 'a');
    text += "\xB0\xA1"; // a double-byte character across the limit
    WriteDailyLog("%s", text.c_str());
    WriteLogText(std::string(2000, 'b'));
    SetLogSink(nullptr);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], std::string(1022, 'a'));
    EXPECT_EQ(log.lines[1].size(), 1023u);
}

TEST(EngineLog, ShowLastErrorFormatsTheSystemText)
{
    struct Box final : MessageSink
    {
        void show_message(std::string_view t, std::string_view c, MessageIcon i) override
        {
            text = t;
            caption = c;
            icon = i;
        }
        std::string text, caption;
        MessageIcon icon { MessageIcon::Information };
    } box;
    SetMessageSink(&box);
    // errno is set directly before the call, so that no other call can change it first.
    errno = ENOENT;
    ShowLastError("字体创建");
    SetMessageSink(nullptr);
    EXPECT_EQ(box.caption, "错误");
    EXPECT_EQ(box.icon, MessageIcon::Error);
    EXPECT_EQ(box.text.rfind("字体创建 由于以下错误而失败: ", 0), 0u);
    // Just a part of the system's wording is compared, because the full sentence belongs to the
    // platform.
    EXPECT_NE(box.text.find("No such file"), std::string::npos);
}

TEST(EngineClock, ModeOneAnswersTheTickAndRemembersIt)
{
    // The tick starts 16 ms before the 32-bit wrap, so advancing by 0x20 ends at 0x10.
    platform::FakeClock ticks(0xFFFFFFF0u);
    EngineClock clock(ticks);
    EXPECT_EQ(clock.mode(), 1);
    EXPECT_EQ(clock.GetTickMs(), 0xFFFFFFF0u);
    EXPECT_EQ(clock.GetTickMs(), 0xFFFFFFF0u); // same tick, same time
    ticks.advance(0x20);
    // The stored tick stays old until GetTickMs is called again, although the source has moved on.
    EXPECT_EQ(clock.GetLastTickMs(), 0xFFFFFFF0u);
    std::uint32_t now = clock.GetTickMs();
    EXPECT_EQ(now, 0x10u);
    // Unsigned subtraction gives 0x10 - 0xFFFFFFF0 = 0x20, the true distance.
    EXPECT_LT(TicksSince(now, 0xFFFFFFF0u), 0x21u); // the wrap is harmless
    SetEngineClock(&clock);
    EXPECT_EQ(GetTickMs(), 0x10u);
    EXPECT_EQ(GetLastTickMs(), 0x10u);
    EXPECT_EQ(GetClockMode(), 1);
    SetEngineClock(nullptr);
}

namespace {

struct FakeCounter final : PerformanceCounter
{
    std::uint64_t frequency() const override { return 1000000; }
    std::uint64_t value() const override { return count; }
    std::uint64_t count { 5000000 };
};

} // namespace

TEST(EngineClock, HighResolutionModeFallsBackToTheTickWhenTheCounterGoesBack)
{
    platform::FakeClock ticks(0xFFFFFF00u);
    FakeCounter counter;
    EngineClock clock(ticks, 2, &counter);
    // This mode counts from the clock's creation, so the counter's 5000000 reads as 0.
    EXPECT_EQ(clock.GetTickMs(), 0u);
    counter.count += 250000; // 250 ms
    EXPECT_EQ(clock.GetTickMs(), 250u);
    // The counter falls to 5050000, still past its start but behind the last reading of 5250000.
    // The clock then answers with the ticks since its creation: 0x100 - 0xFFFFFF00 = 0x200.
    counter.count -= 200000;
    ticks.set(0x100); // the tick count wrapped since the start
    EXPECT_EQ(clock.GetTickMs(), 0x200u);
    EXPECT_EQ(clock.GetLastTickMs(), 0x200u);
}

TEST(SharedTypes, SeamsAreInterfaces)
{
    EXPECT_TRUE(std::is_abstract_v<AudioBackend>);
    EXPECT_TRUE(std::is_abstract_v<GlyphSource>);
    EXPECT_TRUE(std::is_abstract_v<MessageSink>);
    EXPECT_TRUE(std::is_abstract_v<LogSink>);
    // The sizes are fixed, so a member added to either type fails here first.
    EXPECT_EQ(sizeof(ViewRecord), 32u);
    EXPECT_EQ(sizeof(TextStyle), 76u);
}
