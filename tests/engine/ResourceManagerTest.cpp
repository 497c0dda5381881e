/*
 * Runs the resource manager on real files in a temporary folder. Registering gives a name and a
 * path an id, and the file is normally read when GetRes or GetById first asks for it. Where the
 * manager would end the program, the fixture makes it throw instead, and recorders stand in for
 * the log and the message box, so each failure can be checked in full. A fatal stop also releases
 * every entry, which is why several tests register the same file again after one.
 */
#include "engine/resources/ResourceManager.h"
#include "engine/base/LogSink.h"
#include "engine/base/MainWindowPort.h"
#include "engine/base/MessageSink.h"
#include "engine/base/NameHash.h"
#include "engine/pictures/PpsWriter.h"
#include "tests/engine/RecordingLog.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

using namespace engine;
using enginetest::RecordingLog;
namespace fs = std::filesystem;

namespace {

// Thrown in place of ending the process; FatalCode catches it and hands back the code.
struct FatalExit
{
    int code;
};

struct RecordingBoxes final : MessageSink
{
    std::vector<std::string> texts;
    void show_message(std::string_view text, std::string_view, MessageIcon) override
    {
        texts.emplace_back(text);
    }
};

struct RecordingScripts final : ScriptTextTarget
{
    std::vector<std::string> texts;
    // What LoadScripts reports back. 1 is accepted, while -1 makes the look-up end the program.
    int answer { 1 };
    int LoadScripts(const ScriptValue& text) override
    {
        texts.push_back(text.Text());
        EXPECT_EQ(text.type(), ScriptType::Text);
        return answer;
    }
};

// A 24-bit bottom-up BMP of w × h pixels from fn(x, y) → COLORREF.
template <typename Fn> std::string Bmp(int w, int h, Fn fn)
{
    // BMP rows are padded to a multiple of 4 bytes: 3 pixels take 9 bytes and are stored in 12.
    const int stride = (w * 3 + 3) & ~3;
    // The pixels start after a 14-byte file header and a 40-byte information header.
    const int size = 54 + stride * h;
    std::string b(static_cast<std::size_t>(size), '\0');
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[static_cast<std::size_t>(at + i)] = static_cast<char>(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, static_cast<std::uint32_t>(size));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    put32(22, static_cast<std::uint32_t>(h));
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            ColourRef c = fn(x, y);
            // Rows are stored from the bottom up. In a 4 x 3 picture, pixel (1, 2) lies in the
            // first stored row, at 54 + 0 * 12 + 3 = 57.
            std::size_t at = 54 + static_cast<std::size_t>(h - 1 - y) * stride + x * 3;
            b[at] = static_cast<char>(BlueOf(c));
            b[at + 1] = static_cast<char>(GreenOf(c));
            b[at + 2] = static_cast<char>(RedOf(c));
        }
    return b;
}

// Gives each test a manager of its own instead of the process-wide one, so ids and entries do not
// carry over between tests.
class ResourceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test's name keep runs at the same time out of each other's files.
        dir = fs::path(::testing::TempDir()) /
              ("quli-res-" + std::to_string(::getpid()) + "-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        SetLogSink(&log);
        SetMessageSink(&boxes);
        // Throwing leaves the manager's call at once, so, as with a real exit, nothing after the
        // stop is run.
        res.SetExitFunction([](int code) { throw FatalExit { code }; });
        res.SetBasePath(dir.string() + "/");
    }
    void TearDown() override
    {
        // The sinks are process-wide pointers to members of this fixture, so they are cleared
        // before those members are destroyed.
        SetLogSink(nullptr);
        SetMessageSink(nullptr);
        fs::remove_all(dir);
    }
    // Creates the folders in between and writes in binary mode, so the bytes reach the disk
    // unchanged. Returns the full path.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    // Returns 0 when fn comes back normally, so a 0 states that no fatal stop took place.
    int FatalCode(const std::function<void()>& fn)
    {
        try {
            fn();
        } catch (const FatalExit& e) {
            return e.code;
        }
        return 0;
    }

    fs::path dir;
    RecordingLog log;
    RecordingBoxes boxes;
    ResourceManager res;
};

} // namespace

TEST_F(ResourceManagerTest, IdsCountFrom19840323AndStartAgainAfterRelease)
{
    EXPECT_EQ(res.NewId(), 19840323u);
    EXPECT_EQ(res.NewId(), 19840324u);
    res.AddRef();
    res.AddRef();
    res.Release(); // one reference left: nothing forgotten
    EXPECT_EQ(res.NewId(), 19840325u);
    // The last reference goes and the id counter starts over, so an id kept from before may be
    // handed out a second time.
    res.Release();
    EXPECT_EQ(res.NewId(), 19840323u);
}

TEST_F(ResourceManagerTest, PicturesLoadOnFirstUse)
{
    Write("pics/plain.bmp", Bmp(4, 3, [](int x, int y) { return MakeColourRef(10 * x, 20 * y, 30); }));
    Write("pics/keyed.bmp",
          Bmp(4, 3, [](int x, int y) { return x == 1 && y == 2 ? kKeyColour : 0x102030u; }));
    // The last two arguments say whether to load at once (0 waits for the first look-up) and
    // whether the path lies below the base folder.
    std::int32_t plain = res.Register("pics/Plain.bmp", nullptr, ".imge", 0, 1);
    std::int32_t keyed = res.Register("pics/keyed.bmp", nullptr, ".imge", 0, 1);
    ASSERT_NE(plain, 0);
    // An entry is named after the file's stem plus its kind, here Plain.imge. IsImageRegistered
    // takes the stem alone.
    EXPECT_EQ(res.FindByName("Plain.imge"), plain);
    EXPECT_EQ(res.IsImageRegistered("keyed"), keyed);
    EXPECT_EQ(res.GetResCount(), 2u);

    ImageRes* image = res.GetRes(plain); // the path was lower-cased below the base
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->id, plain);
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 3);
    EXPECT_EQ(image->flags, 0u);                           // no key-coloured pixel: no transparency
    // Pixels are stored as blue, green, red, alpha. Pixel (3, 2) is number 2 * 4 + 3 = 11, so its
    // red is byte 11 * 4 + 2 = 46.
    EXPECT_EQ(image->pixels[(2 * 4 + 3) * 4 + 2], 10 * 3); // red of (3, 2), rows top-down

    ImageRes* k = res.GetImageByName("keyed");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->flags, image_flag::kTransparent);
    EXPECT_EQ(k->pixels[(2 * 4 + 1) * 4 + 3], 0);   // the key pixel is transparent
    EXPECT_EQ(k->pixels[(2 * 4 + 2) * 4 + 3], 255); // the others opaque

    // Unloading drops the picture but keeps the entry, so the id stays valid.
    res.UnloadRes(plain);
    EXPECT_FALSE(res.GetById(plain)->image == nullptr); // the look-up loaded it again
    // An unknown id is no fatal error: the caller gets null and nothing is logged.
    EXPECT_EQ(res.GetById(12345), nullptr);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ResourceManagerTest, AssetNamesAreFoundIgnoringCase)
{
    // The game lower-cases names below the base folder; the files keep their own case.
    Write("Table/TableCloth0.bmp", Bmp(2, 2, [](int, int) { return 0x00FF00u; }));
    // A backslash separates folders just as a slash does, on a platform whose own separator is the
    // slash.
    std::int32_t id = res.Register("Table\\TableCloth0.bmp", nullptr, ".imge", 0, 1);
    ASSERT_NE(res.GetRes(id), nullptr);
    EXPECT_EQ(res.GetRes(id)->width, 2);
    EXPECT_EQ(res.FindByName("TableCloth0.imge"), id);
}

// Three 10×10 frames, red, green and blue, shown for 50, 20 and 30 hundredths of a second.
const unsigned char kAnimatedGif[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x0a, 0x00, 0x0a, 0x00, 0xf0, 0x00, 0x00, 0xff, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x32, 0x00, 0x00, 0x00, 0x21, 0xff, 0x0b, 0x4e, 0x45,
    0x54, 0x53, 0x43, 0x41, 0x50, 0x45, 0x32, 0x2e, 0x30, 0x03, 0x01, 0x00, 0x00, 0x00, 0x2c, 0x00,
    0x00, 0x00, 0x00, 0x0a, 0x00, 0x0a, 0x00, 0x00, 0x02, 0x08, 0x84, 0x8f, 0xa9, 0xcb, 0xed, 0x0f,
    0x63, 0x2b, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x14, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00,
    0x0a, 0x00, 0x0a, 0x00, 0x80, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x02, 0x08, 0x84, 0x8f, 0xa9,
    0xcb, 0xed, 0x0f, 0x63, 0x2b, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x1e, 0x00, 0x00, 0x00, 0x2c, 0x00,
    0x00, 0x00, 0x00, 0x0a, 0x00, 0x0a, 0x00, 0x80, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x02, 0x08,
    0x84, 0x8f, 0xa9, 0xcb, 0xed, 0x0f, 0x63, 0x2b, 0x00, 0x3b
};

TEST_F(ResourceManagerTest, AnimatedPicturesKeepTheirFramesAndDelays)
{
    // The length is passed along because the data contains zero bytes, at which a plain C string
    // would end.
    Write("anim.gif", std::string(reinterpret_cast<const char*>(kAnimatedGif), sizeof kAnimatedGif));
    std::int32_t id = res.Register("anim.gif", nullptr, ".imge", 0, 1);
    const ImageRes* image = res.GetRes(id);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->frame_count, 3);
    EXPECT_EQ(image->width, 10);
    EXPECT_EQ(image->height, 10);
    EXPECT_TRUE(image->flags & image_flag::kFrames);
    // The first frame keeps the default 100 ms whatever its delay; the others take theirs × 10.
    EXPECT_EQ(image->durations, (std::vector<std::int32_t> { 100, 200, 300 }));
    // The decoder may deliver palette indices or truecolour; the checks below accept both.
    const int bpp = BytesPerPixel(image->flags);
    ASSERT_EQ(image->pixels.size(), static_cast<std::size_t>(3 * 10 * 10 * bpp));
    // The colour of the first pixel of each frame.
    auto colour = [&](int frame) -> ColourRef {
        // Frames lie one after another, 10 * 10 = 100 pixels each: with 4 bytes a pixel, frame 2
        // starts at byte 800.
        const std::uint8_t* p = image->pixels.data() + static_cast<std::size_t>(frame) * 100 * bpp;
        if (bpp == 4)
            return MakeColourRef(p[2], p[1], p[0]);
        // Truecolour pixels put blue first, but palette entries put red first.
        const std::uint8_t* rgb = image->palette_entries() + 3 * p[0];
        return MakeColourRef(rgb[0], rgb[1], rgb[2]);
    };
    EXPECT_EQ(colour(0), MakeColourRef(255, 0, 0));
    EXPECT_EQ(colour(1), MakeColourRef(0, 255, 0));
    EXPECT_EQ(colour(2), MakeColourRef(0, 0, 255));
}

// One red 10×10 frame without any extension.
const unsigned char kStillGif[] = { 0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x0a, 0x00, 0x0a, 0x00, 0xf0,
                                    0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
                                    0x00, 0x00, 0x0a, 0x00, 0x0a, 0x00, 0x00, 0x02, 0x08, 0x84, 0x8f,
                                    0xa9, 0xcb, 0xed, 0x0f, 0x63, 0x2b, 0x00, 0x3b };

// A 2×1 RGB picture without alpha or tRNS: a magenta pixel, then (1, 2, 3).
const unsigned char kRgbPng[] = { 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                                  0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01,
                                  0x08, 0x02, 0x00, 0x00, 0x00, 0x7b, 0x40, 0xe8, 0xdd, 0x00, 0x00, 0x00,
                                  0x0f, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xf0, 0x9f,
                                  0x91, 0x89, 0x19, 0x00, 0x0a, 0x07, 0x02, 0x05, 0x0c, 0x55, 0xbe, 0x6b,
                                  0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82 };

TEST_F(ResourceManagerTest, FramesFlagAndKeyFollowTheFormat)
{
    // A GIF counts its frames, one included: the frames flag without durations.
    Write("still.gif", std::string(reinterpret_cast<const char*>(kStillGif), sizeof kStillGif));
    const ImageRes* still = res.GetRes(res.Register("still.gif", nullptr, ".imge", 0, 1));
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->frame_count, 1);
    EXPECT_TRUE(still->flags & image_flag::kFrames);
    EXPECT_TRUE(still->durations.empty());

    // A PNG keeps the transparency it names: without any, magenta is a colour like the others.
    Write("rgb.png", std::string(reinterpret_cast<const char*>(kRgbPng), sizeof kRgbPng));
    const ImageRes* rgb = res.GetRes(res.Register("rgb.png", nullptr, ".imge", 0, 1));
    ASSERT_NE(rgb, nullptr);
    // Two pixels of four bytes: the file has no alpha, and the loader adds it.
    ASSERT_EQ(rgb->pixels.size(), 8u);
    EXPECT_EQ(rgb->flags, 0u);
    // The magenta pixel keeps its alpha of 255, whereas a key-coloured pixel in a BMP becomes
    // transparent.
    EXPECT_EQ((std::vector<int> { rgb->pixels[0], rgb->pixels[1], rgb->pixels[2], rgb->pixels[3] }),
              (std::vector<int> { 255, 0, 255, 255 }));
}

TEST_F(ResourceManagerTest, SameNameReplacesTheEntryUnderTheSameId)
{
    // Both files have the stem "button" and so share one registered name, although their folders
    // differ.
    std::string a = Write("skin1/button.bmp", Bmp(2, 2, [](int, int) { return 0x0000FFu; }));
    std::string b = Write("skin2/button.bmp", Bmp(3, 3, [](int, int) { return 0x00FF00u; }));
    std::int32_t first = res.Register(a, nullptr, ".imge", 1, 0);
    ASSERT_NE(res.GetById(first)->image, nullptr);
    // The entry keeps its id and takes the new path. The 2 x 2 picture already loaded must go as
    // well, or the look-up below would still give a width of 2.
    std::int32_t second = res.Register(b, nullptr, ".imge", 0, 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(res.GetResCount(), 1u);
    EXPECT_EQ(res.GetById(first)->path, b);
    EXPECT_EQ(res.GetRes(first)->width, 3);
}

TEST_F(ResourceManagerTest, CollidingNamesTakeTheNextRotation)
{
    // Two names whose RS keys collide, found by search.
    std::unordered_map<std::int32_t, std::string> seen;
    std::string first, second;
    // If the hash spreads evenly over 2^32 keys, 400,000 names hold about 400,000² / 2 / 2^32 ≈ 19
    // colliding pairs, so the search should end well before its limit.
    for (int i = 0; i < 400000 && second.empty(); ++i) {
        std::string name = "n";
        name += std::to_string(i);
        name += ".unkown";
        // emplace keeps the name already stored under a key and returns it, which gives the other
        // half of the pair.
        auto [it, fresh] = seen.emplace(HashRS(name), name);
        if (!fresh) {
            first = it->second;
            second = name;
        }
    }
    ASSERT_FALSE(second.empty());
    std::int32_t a = res.RegisterHashed(first, "x", 0, 0, 0, 0, 0);
    std::int32_t b = res.RegisterHashed(second, "y", 0, 0, 0, 0, 0);
    EXPECT_EQ(a, HashRS(first));
    // The first name holds the shared RS key, so the second is filed under its JS key, and that
    // key becomes its id.
    EXPECT_EQ(b, HashJS(second));
    EXPECT_EQ(res.FindByName(first), a);
    EXPECT_EQ(res.FindByName(second), b);
    // Registering the second again replaces nothing in the first rotation: it moves on to B31.
    EXPECT_EQ(res.RegisterHashed(second, "z", 0, 0, 0, 0, 0), static_cast<std::int32_t>(HashBKDR31(second)));
}

TEST_F(ResourceManagerTest, ThreeUsedKeysEndTheProgramWithTheCollisionLine)
{
    // The first three arguments are the entry's keys, tried in order: this one is filed under 5.
    res.AddEntry(5, 1, 2, "a", 0, 0, 0, 0, 0);
    EXPECT_EQ(res.AddEntry(5, 6, 7, "b", 0, 0, 0, 0, 0), 6); // rs used: js
    // An entry filed under its second key is looked up with the keys rotated to begin there: 6, 7,
    // 5 instead of 5, 6, 7.
    EXPECT_EQ(res.FindByKeys(6, 7, 5), 6);
    // Takes key 7. With 5 and 6 in use already, the next entry with keys 5, 6, 7 finds no free
    // place.
    res.AddEntry(7, 1, 2, "c", 0, 0, 0, 0, 0);
    EXPECT_EQ(FatalCode([&] { res.AddEntry(5, 6, 7, "e", 0, 0, 0, 0, 0); }), ResourceManager::kFatalExitCode);
    EXPECT_TRUE(log.Contains("资源名哈希冲突"));
    EXPECT_EQ(res.GetResCount(), 0u); // the fatal stop released everything
}

TEST_F(ResourceManagerTest, MissingOrUndecodablePicturesTakeTheFailurePath)
{
    struct Case
    {
        const char* file;
        const char* bytes; // null: no file
    };
    const Case cases[] = { { "gone.png", nullptr }, { "bad.png", "not a picture" }, { "photo.jpeg", "x" } };
    for (const Case& c : cases) {
        // The recorders belong to the fixture and serve every case, so the previous round's lines
        // must go first.
        log.lines.clear();
        boxes.texts.clear();
        if (c.bytes)
            Write(c.file, c.bytes);
        // Registration succeeds even for a missing file, because nothing is read yet. The failure
        // comes with the first look-up.
        std::int32_t id = res.Register(c.file, nullptr, ".imge", 0, 1);
        ASSERT_NE(id, 0) << c.file;
        EXPECT_EQ(FatalCode([&] { res.GetRes(id); }), ResourceManager::kFatalExitCode) << c.file;
        EXPECT_TRUE(log.Contains("加载失败!")) << c.file;
        EXPECT_TRUE(log.Contains("资源载入错误:")) << c.file;
        ASSERT_EQ(boxes.texts.size(), 1u) << c.file;
        EXPECT_NE(boxes.texts[0].find("未能正确的载入,请重新下载游戏!"), std::string::npos);
        EXPECT_NE(boxes.texts[0].find(c.file), std::string::npos);
    }
    // Registered to load at once: the failure comes at registration.
    EXPECT_EQ(FatalCode([&] { res.Register("none.bmp", nullptr, ".imge", 1, 1); }), 1);
}

// For callers that go on without the picture: loaded at once into its entry when it can be, and
// nothing registered, no box and no stop when it cannot.
TEST_F(ResourceManagerTest, ARegistrationThatMayFailLoadsOnceOrLeavesNothing)
{
    Write("pics/plain.bmp", Bmp(4, 3, [](int x, int) { return MakeColourRef(10 * x, 0, 0); }));
    const std::int32_t id = res.RegisterIfLoadable("pics/plain.bmp", nullptr, ".imge", 1);
    ASSERT_NE(id, 0);
    fs::remove(dir / "pics/plain.bmp"); // loaded already: the look-up reads nothing
    ImageRes* image = res.GetRes(id);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->id, id);
    EXPECT_EQ(image->width, 4);
    Write("bad.png", "not a picture");
    // A missing file, one that cannot be decoded and a path outside the base folder all have to
    // end in the same quiet 0.
    for (const char* file : { "gone.png", "bad.png", "../other.bmp" }) {
        // The inner check covers the returned id, the outer one that the program was not stopped.
        EXPECT_EQ(FatalCode([&] { EXPECT_EQ(res.RegisterIfLoadable(file, nullptr, ".imge", 1), 0) << file; }),
                  0);
        EXPECT_EQ(res.IsImageRegistered(fs::path(file).stem().string()), 0) << file;
    }
    EXPECT_TRUE(boxes.texts.empty());
    // Only the first picture's entry is left; the refused files added none.
    EXPECT_EQ(res.GetResCount(), 1u);
}

TEST_F(ResourceManagerTest, RawKindsKeepBytesAndCountAMissingFileAsLoaded)
{
    Write("data.bin", std::string("\x01\x02\x03\x04\x05", 5));
    std::int32_t id = res.Register("data.bin", nullptr, ".unkown", 0, 1);
    EXPECT_FALSE(res.FindRes("data.unkown") == nullptr);
    ResEntry* entry = res.GetById(id);
    ASSERT_TRUE(entry->bytes.has_value());
    EXPECT_EQ(*entry->bytes, std::string("\x01\x02\x03\x04\x05", 5));
    EXPECT_EQ(entry->size, 5);
    // GetRes hands out pictures only; raw bytes are reached through the entry itself.
    EXPECT_EQ(res.GetRes(id), nullptr); // not a picture

    // The last two arguments select a part of the file: 3 bytes from offset 1, here 02 03 04.
    std::int32_t part = res.RegisterHashed("part", (dir / "data.bin").string(), 0, 0, 0, 1, 3);
    EXPECT_EQ(*res.GetById(part)->bytes, "\x02\x03\x04");

    // Unlike a missing picture, a missing raw file does not stop the program: the entry remains,
    // without bytes, and the log gets a line.
    std::int32_t missing = res.Register("nothing.bin", nullptr, ".unkown", 0, 1);
    EXPECT_FALSE(res.GetById(missing)->bytes.has_value());
    EXPECT_TRUE(log.Contains("打开失败!"));
}

TEST_F(ResourceManagerTest, NamesOutsideTheBaseFolderAreRefused)
{
    // Steps to the parent folder, absolute paths and a drive letter, with either kind of slash.
    // None of them may leave an entry behind.
    const char* refused[] = { "../secret.png", "a/../../b.png", "/etc/passwd",
                              "\\abs.png",     "C:x.png",       "a\\..\\b.png" };
    for (const char* name : refused)
        EXPECT_EQ(res.Register(name, nullptr, ".imge", 0, 1), 0) << name;
    EXPECT_EQ(res.GetResCount(), 0u);
    // Two dots inside a name are allowed; only a whole path part of ".." climbs out of the folder.
    EXPECT_TRUE(ResourceManager::IsSafeRelativeName("sub/ok..png"));
    // C file functions would stop at the zero byte and open "a", a different name from the one
    // checked.
    EXPECT_FALSE(ResourceManager::IsSafeRelativeName(std::string_view("a\0b", 3)));
    // A GBK trail byte of 0x5C ('\') does not split a name.
    EXPECT_TRUE(ResourceManager::IsSafeRelativeName("\xD5\x5C..x.png"));
}

TEST_F(ResourceManagerTest, ScriptsGoToTheScriptEngineOnEveryLookUp)
{
    Write("intro.script", "脚本开始 x;");
    std::int32_t id = res.Register("intro.script", nullptr, ".script", 0, 1);
    EXPECT_EQ(FatalCode([&] { res.GetById(id); }), 1); // no script engine attached
    RecordingScripts scripts;
    res.SetTextObject(&scripts);
    // Registered again because the fatal stop above released the first entry.
    id = res.Register("intro.script", nullptr, ".script", 0, 1);
    res.GetById(id);
    // A script is not kept as loaded: a second look-up passes the text on again, so two look-ups
    // leave two texts.
    res.GetById(id);
    EXPECT_EQ(scripts.texts, (std::vector<std::string> { "脚本开始 x;", "脚本开始 x;" }));
    scripts.answer = -1;
    EXPECT_EQ(FatalCode([&] { res.GetById(id); }), 1);
}

TEST_F(ResourceManagerTest, PpsPicturesResolveTheirNamedPalette)
{
    std::uint8_t rgb[6] = { 255, 0, 0, 0, 0, 255 };
    std::vector<std::uint8_t> stored = WriteStoredPalette("pal1", rgb, 2);
    Write("pal1.quad", std::string(stored.begin(), stored.end()));
    ImageRes picture;
    picture.width = 2;
    picture.height = 1;
    // The picture carries only the palette's name and count, so its colours must come from a
    // palette the manager already holds.
    picture.flags = image_flag::kNamedPalette;
    picture.palette_count = 2;
    std::snprintf(picture.palette_name.data(), picture.palette_name.size(), "%s", "pal1");
    picture.pixels = { 0, 1 };
    std::vector<std::uint8_t> pps = WritePps(picture);
    ASSERT_FALSE(pps.empty());
    Write("tile.pps", std::string(pps.begin(), pps.end()));

    std::int32_t id = res.Register("tile.pps", nullptr, ".imge", 0, 1);
    EXPECT_EQ(FatalCode([&] { res.GetRes(id); }), 1); // the palette is not in memory yet
    EXPECT_TRUE(log.Contains("全局调色板pal1未在内存中!"));

    std::int32_t quad = res.Register("pal1.quad", nullptr, ".quad", 0, 1);
    // Registering alone does not read the palette; this look-up brings it into memory, and it has
    // to happen before the picture is loaded.
    res.GetById(quad);
    ASSERT_NE(res.FindPalette("pal1"), nullptr);
    EXPECT_EQ(res.GetPaletteCount(), 1u);
    id = res.Register("tile.pps", nullptr, ".imge", 0, 1);
    ImageRes* image = res.GetRes(id);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->palette_entries(), nullptr);
    // Entry 1 starts at byte 3, and its third byte is blue.
    EXPECT_EQ(image->palette_entries()[3 * 1 + 2], 255); // entry 1 is blue
}

TEST_F(ResourceManagerTest, TrackedMemoryIsCountedAndFreed)
{
    static int freed; // counted by the captureless free function
    freed = 0;        // from this run of the test on
    void* a = res.NewMemRes(100, nullptr);
    // This block brings its own free function, which must release the memory as well as count the
    // call.
    void* b = res.NewMemRes(28, [](void* p) {
        ++freed;
        ::operator delete(p);
    });
    ASSERT_TRUE(a && b);
    EXPECT_EQ(res.GetMemTotal(), 128);
    // Returns the size that was tracked for the block and takes it off the total, leaving 28.
    EXPECT_EQ(res.FreeMemRes(a), 100);
    EXPECT_EQ(res.FreeMemRes(::operator new(8)), 0); // untracked: freed, 0
    // Frees the remaining block through its own function, so the counter reaches exactly 1; the
    // first block is gone already.
    res.FreeAllMem();
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(res.GetMemTotal(), 0);
}

TEST_F(ResourceManagerTest, ExhaustedMemoryShowsTheBoxAndEndsTheMainLoop)
{
    struct MainLoop final : MainWindowPort
    {
        // mutable because post_quit is const in the interface and still has to count.
        mutable int quits { 0 };
        bool is_main_window_visible() const override { return true; }
        void post_quit() const override { ++quits; }
    } loop;
    SetMainWindowPort(&loop);
    void* kept = res.NewMemRes(16, nullptr);
    // More than a tracked size can count: memory the program cannot have, without asking for it.
    EXPECT_EQ(res.NewMemRes(ResourceManager::kMaxMemResBytes + 1, nullptr), nullptr);
    // The port is a process-wide pointer to a local object, so it is taken back before that object
    // goes out of scope.
    SetMainWindowPort(nullptr);
    EXPECT_EQ(loop.quits, 1);
    EXPECT_EQ(boxes.texts, (std::vector<std::string> { "系统内存不足!请重新启动您的电脑。" }));
    EXPECT_TRUE(log.Contains("ResourceManager::NewMemRes,内存申请失败"));
    // The refused request adds nothing to the total; the earlier 16 bytes stay valid and tracked.
    EXPECT_EQ(res.GetMemTotal(), 16);
    res.FreeMemRes(kept);
}

TEST(ResourceManagerInstance, IsOneProcessWideObject)
{
    EXPECT_EQ(&ResourceManager::Instance(), &ResourceManager::Instance());
}
