// The built-ins on a real engine core: what each sub-command does to the entity, what reading one
// gives back, links, pictures, planes and resources, and the refusals.

#include "../engine/FakeAudio.h"
#include "ScriptRunner.h"

#include "engine/base/FilePaths.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "engine/entities/TextEntity.h"
#include "host/media/FreeTypeGlyphSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace scripttest;

namespace {

// Gives each test its own engine core and script runner. Run loads and starts a body, scripts hand
// entity ids back through 记录, and EntityOf turns such an id into the entity to inspect. CallError
// builds the expected message around the name of the script that Run used last.
class Builtins : public ::testing::Test
{
protected:
    // Text on planes is drawn with the real font system.
    Builtins() { media::InstallFreeTypeGlyphs(); }
    // The factory is global to the process, so it is cleared here and does not carry over into
    // tests that use another fixture.
    ~Builtins() override { engine::SetGlyphSourceFactory(nullptr); }

    // Runs a body as a script of its own (t1, t2, ...); the result of its start.
    int Run(const std::string& body)
    {
        // A new name for each run keeps several bodies in one runner apart, and it stays in m_name
        // because error messages quote it.
        m_name = "t" + std::to_string(++m_runs);
        // EXPECT and not ASSERT, because a fatal gtest assertion can only be used in a function
        // that returns void.
        EXPECT_EQ(runner.Load(Block(m_name, "", body)), 1);
        return runner.Start(m_name);
    }
    engine::Entity& EntityOf(const std::string& id_text)
    {
        engine::Entity* e = runner.core.FindEntity(std::stoi(id_text));
        EXPECT_NE(e, nullptr);
        static engine::Entity none(engine::EntityKind::Plane, nullptr);
        return e ? *e : none;
    }
    // The message of a call error of the latest script for the function `name`.
    std::string CallError(const std::string& name, const std::string& tail,
                          const std::string& script = "") const
    {
        // An empty `script` means the latest one started by Run; tests that load into a runner of
        // their own pass the name they gave it.
        return "<color=255>脚本<rgb=0,0,255;>" + (script.empty() ? m_name : script) +
               "<rgb=255,255,255>调用函数<rgb=0,255,0>" + name + "<rgb=255,255,255>" + tail;
    }

    // Declared before `runner`, so it is constructed first and destroyed last.
    PictureFiles pictures;
    ScriptRunner runner;

private:
    int m_runs { 0 };
    std::string m_name;
};

} // namespace

TEST_F(Builtins, OperateEntitySubCommands)
{
    // Each row gives the full state expected after its sub-commands, so the values they leave
    // alone are checked too: a new strip picture is 32 by 32, hidden, on layer 1 and at -100000,
    // -100000. 放缩 adds to the size and does not multiply it: 40 by 50 with 2, -10 becomes 42 by
    // 40. 绕点旋转 moves the position and adds to the angle: (10, 0) turned by 90 about the origin
    // lands on (0, -10).
    struct Case
    {
        const char* commands;
        int x, y, width, height, z;
        double angle, alpha;
        int shown;
    } cases[] = {
        { "坐标, 10, 20", 10, 20, 32, 32, 1, 0.0, 1.0, 0 },
        { "坐标, 10, 20, 位移, -3, 5", 7, 25, 32, 32, 1, 0.0, 1.0, 0 },
        { "显示", -100000, -100000, 32, 32, 1, 0.0, 1.0, 1 },
        { "显示, 隐藏", -100000, -100000, 32, 32, 1, 0.0, 1.0, 0 },
        { "半透明, 0.5", -100000, -100000, 32, 32, 1, 0.0, 0.5, 0 },
        { "图层, 7, 图层升降, -2", -100000, -100000, 32, 32, 5, 0.0, 1.0, 0 },
        { "角度, 30, 旋转, 15.5", -100000, -100000, 32, 32, 1, 45.5, 1.0, 0 },
        { "宽高, 40, 50, 放缩, 2, -10", -100000, -100000, 42, 40, 1, 0.0, 1.0, 0 },
        { "坐标, 10, 0, 绕点旋转, 0, 0, 90", 0, -10, 32, 32, 1, 90.0, 1.0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands);
        // Cleared for each row, so that back() below is the id this row recorded.
        runner.hook.records.clear();
        // Start gives 10000 for a script that ran through and 13000 for one that a failed call
        // ended.
        ASSERT_EQ(Run(std::string("p = 创建图片(strip); 操作实体(p, ") + c.commands + "); 记录(p);"), 10000)
            << gbk::to_utf8(runner.Messages());
        const engine::Entity& e = EntityOf(runner.hook.records.back());
        EXPECT_EQ(e.GetX(), c.x);
        EXPECT_EQ(e.GetY(), c.y);
        EXPECT_EQ(e.GetWidth(), c.width);
        EXPECT_EQ(e.GetHeight(), c.height);
        EXPECT_EQ(e.GetLayer(), c.z);
        EXPECT_DOUBLE_EQ(e.GetAngle(), c.angle);
        EXPECT_DOUBLE_EQ(e.GetAlpha(), c.alpha);
        EXPECT_EQ(e.GetShown(), c.shown);
        EXPECT_FALSE(e.IsDirty()); // updated after the last sub-command
    }
    EXPECT_TRUE(runner.messages.empty());
}

TEST_F(Builtins, OperateEntityStopsAtDeleteAndKeepsWhatRanBeforeAFailure)
{
    // The variable still holds the id after 删除, so it can be recorded and looked up in vain. The
    // 显示 behind 删除 must neither run nor raise an error.
    EXPECT_EQ(Run("p = 创建图片(strip); 操作实体(p, 删除, 显示); 记录(p);"), 10000);
    EXPECT_EQ(runner.core.FindEntity(std::stoi(runner.hook.records.back())), nullptr);
    EXPECT_TRUE(runner.messages.empty());

    // `tail` is the end of the message: too few arguments, or an argument that is not allowed. 放缩
    // by -40 belongs to the second kind because a width of 32 would become -8.
    struct Case
    {
        const char* commands;
        std::string tail;
    } failures[] = {
        { "坐标, 10", "参数不足!" },
        { "坐标, 5, 6, 跳舞", "失败,参数不合法!" },
        { "坐标, 99999999, 0", "失败,参数不合法!" },
        { "宽高, 5000, 10", "失败,参数不合法!" },
        { "放缩, -40, 0", "失败,参数不合法!" },
        { "角度, inf", "失败,参数不合法!" },
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.commands);
        // A new runner for each row starts with no messages, so their exact number can be checked.
        ScriptRunner r;
        r.Load(Block("t", "", std::string("p = 创建图片(strip); 记录(p); 操作实体(p, ") + c.commands + ");"));
        EXPECT_EQ(r.Start("t"), 13000);
        // A failed call leaves two messages, the error and then an empty one. Tests that do not
        // clear the list therefore find the latest error at size() - 2.
        ASSERT_EQ(r.messages.size(), 2u);
        EXPECT_EQ(r.messages[0], CallError("操作实体", c.tail, "t"));
        EXPECT_EQ(r.messages[1], "");
    }
    // 坐标 ran before the unknown word.
    ScriptRunner r;
    r.Load(Block("t", "", "p = 创建图片(strip); 记录(p); 操作实体(p, 坐标, 5, 6, 跳舞);"));
    r.Start("t");
    EXPECT_EQ(r.core.FindEntity(std::stoi(r.hook.records[0]))->GetX(), 5);

    // No entity has this id, which gives the plain 失败! and not the text for a bad argument.
    EXPECT_EQ(Run("操作实体(12345, 显示);"), 13000);
    EXPECT_EQ(runner.messages.back(), "");
    EXPECT_EQ(runner.messages[runner.messages.size() - 2], CallError("操作实体", "失败!"));
}

// One 读取实体 call asks for many items, and 函数 记录 then puts all the values into a single record,
// joined by "|" in the order asked.
TEST_F(Builtins, ReadEntityItems)
{
    ASSERT_EQ(Run("p = 创建平面(20, 10); c = 创建图片(strip); 绑定实体(p, c);"
                  "操作实体(p, 坐标, 100, 50, 显示, 半透明, 0.25, 图层, 3, 角度, 12.5);"
                  "读取实体(p, 坐标, 左边, 右边, 上边, 下边, 宽度, 高度, 显示, 半透明, 图层, 角度, 老爸, "
                  "类型, 儿子, 0);"
                  "函数 记录; 读取实体(c, 老爸, 类型, 显示); 函数 记录;"),
              10000)
        << gbk::to_utf8(runner.Messages());
    ASSERT_EQ(runner.hook.records.size(), 2u);
    // The position is the centre: a 20 by 10 plane at (100, 50) has its edges at 90, 110, 45 and
    // 55. The last three values are parent 0 for none, the type, and the id of child 0, which is
    // 2.
    EXPECT_EQ(runner.hook.records[0], "100|50|90|110|45|55|20|10|TRUE|0.250000|3|12.500000|0|4096|2");
    EXPECT_EQ(runner.hook.records[1], "1|1|TRUE"); // shown with its parent through the standard link

    // 儿子 needs an index, and the plane in these scripts has no child, so index 3 fails the call.
    struct Case
    {
        const char* items;
        std::string tail;
    } failures[] = { { "儿子", "参数不足!" }, { "儿子, 3", "失败!" }, { "颜色", "失败,参数不合法!" } };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.items);
        ScriptRunner r;
        r.Load(Block("t", "", std::string("p = 创建平面(20, 10); 读取实体(p, ") + c.items + ");"));
        EXPECT_EQ(r.Start("t"), 13000);
        ASSERT_FALSE(r.messages.empty());
        EXPECT_EQ(r.messages[0], CallError("读取实体", c.tail, "t"));
    }
}

TEST_F(Builtins, LinkFlagsAndRefusals)
{
    // Link words replace the standard set and are not added to it: 显示 alone gives just 0x4, while
    // no word at all gives the same flags as 标准. Several words are joined bit by bit, so four
    // words make 0x1068. Its bit 0x1000 is not part of 全部.
    struct Case
    {
        const char* words;
        std::uint32_t flags;
    } cases[] = {
        { "", 0x1802E },
        { ", 显示", 0x4 },
        { ", 位置, 删除", 0x18003 },
        { ", 半透明, 放缩, 刷新, 记忆显示", 0x1068 },
        { ", 全部", 0x1C06F },
        { ", 标准", 0x1802E },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        runner.hook.records.clear();
        ASSERT_EQ(Run(std::string("a = 创建平面(4, 4); b = 创建平面(4, 4); 绑定实体(a, b") + c.words +
                      "); 记录(a);"),
                  10000);
        const engine::Entity& parent = EntityOf(runner.hook.records.back());
        ASSERT_EQ(parent.GetLinkCount(), 1u);
        EXPECT_EQ(parent.GetLink(0)->flags, c.flags);
    }

    // A cycle, an unknown word and a missing child are refused; 解除绑定 unlinks.
    ASSERT_EQ(Run("a = 创建平面(4, 4); b = 创建平面(4, 4); 绑定实体(a, b); 记录(a, b);"), 10000);
    // The record reads "a|b". The ids are cut out as text because each Run is a script of its own,
    // and the calls below name the entities by number.
    const std::string ids = runner.hook.records.back();
    const std::string a = ids.substr(0, ids.find('|'));
    const std::string b = ids.substr(ids.find('|') + 1);
    // The first call links the pair the other way round, which would close a cycle. The last one
    // names 0 as the parent, which is no entity.
    struct Refusal
    {
        std::string call;
        std::string tail;
    } refusals[] = {
        { "绑定实体(" + b + ", " + a + ");", "失败,参数不合法!" },
        { "绑定实体(" + a + ", " + b + ", 飞);", "失败,参数不合法!" },
        { "绑定实体(" + a + ", 999);", "失败!" },
        { "解除绑定(0, " + b + ");", "失败!" },
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.call);
        runner.messages.clear();
        EXPECT_EQ(Run(r.call), 13000);
        ASSERT_FALSE(runner.messages.empty());
        // Each call starts with its function, so the name expected in the message is the text
        // before the bracket.
        EXPECT_EQ(runner.messages[0], CallError(r.call.substr(0, r.call.find('(')), r.tail));
    }
    // The refused calls must leave the first link as the only one, including the call that named a
    // valid pair with an unknown word.
    EXPECT_EQ(EntityOf(a).GetLinkCount(), 1u);
    EXPECT_EQ(Run("解除绑定(" + a + ", " + b + ");"), 10000);
    EXPECT_EQ(EntityOf(a).GetLinkCount(), 0u);
}

TEST_F(Builtins, PictureFramesLoadingAndPlaying)
{
    ASSERT_EQ(Run("p = 创建图片(strip, 6); 记录(p);"), 10000);
    const std::int32_t id = std::stoi(runner.hook.records[0]);
    // The wrapper works on the entity inside the core, so it shows what each later script does to
    // the picture.
    engine::SpriteEntity sprite(*runner.core.FindEntity(id));
    EXPECT_EQ(sprite.GetFrame(), 2); // 6 of a strip of 4
    // The frames of the strip lie below one another, so frame 2 starts two frame heights down.
    EXPECT_EQ(sprite.Data()->source_y, 2 * PictureFiles::kFrameSize);

    // Each step starts from the frame the one before it left, so the order matters. 切帧 moves by a
    // number, 1 if none is given, and wraps: 2 goes to 3, and later 3 + 6 = 9 ends on 1 of four
    // frames. 跳帧 goes to the frame named, with -1 as the last one, 3, and no number as frame 1.
    struct Step
    {
        const char* command;
        int frame;
    } steps[] = { { "切帧", 3 }, { "切帧, -2", 1 }, { "跳帧, 3", 3 },
                  { "跳帧", 1 }, { "跳帧, -1", 3 }, { "切帧, 6", 1 } };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        ASSERT_EQ(Run("操作图片(" + std::to_string(id) + ", " + step.command + ");"), 10000);
        EXPECT_EQ(sprite.GetFrame(), step.frame);
        EXPECT_EQ(sprite.Data()->source_y, step.frame * PictureFiles::kFrameSize);
    }
    EXPECT_TRUE(runner.messages.empty());

    // 载入 shows another picture; 背景色 sets the back colour.
    ASSERT_EQ(Run("动态加载(plain.png); 操作图片(" + std::to_string(id) + ", 载入, plain); 操作图片(" +
                  std::to_string(id) + ", 背景色, 255);"),
              10000)
        << gbk::to_utf8(runner.Messages());
    // The frame size now comes from the new picture and no longer from the strip.
    EXPECT_EQ(sprite.Data()->frame_width, 48);
    EXPECT_EQ(sprite.Data()->frame_height, 16);
    EXPECT_EQ(sprite.GetBackColour(), 255u);

    EXPECT_EQ(Run("操作图片(" + std::to_string(id) + ", 载入);"), 13000);
    EXPECT_EQ(runner.messages[runner.messages.size() - 2], CallError("操作图片", "参数不足!"));
    EXPECT_EQ(Run("操作图片(" + std::to_string(id) + ", 载入, 没有);"), 13000);
    EXPECT_EQ(runner.messages[runner.messages.size() - 2], CallError("操作图片", "失败!"));
    // The entity exists but is a plane, so picture commands fail on it.
    EXPECT_EQ(Run("p = 创建平面(5, 5); 操作图片(p, 跳帧);"), 13000);
    EXPECT_EQ(runner.messages[runner.messages.size() - 2], CallError("操作图片", "失败!"));
}

TEST_F(Builtins, PlayModesBecomeFrameAnimations)
{
    // `budget` is the total time for a number of passes: 2 passes of 4 frames at 100 ms make 800.
    // An unknown word, or 轮数 without its number, raises no error and plays as if no argument was
    // given.
    struct Case
    {
        const char* args;
        int mode;
        int count;
        int budget;
    } cases[] = {
        { "", 0, -1, 0 },          { ", 轮数, 2", 0, 2, 800 },
        { ", 帧数, 3", 1, 3, 0 },  { ", 时间, 500", 2, 500, 0 },
        { ", 倒着, 2", 0, -1, 0 }, { ", 轮数", 0, -1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ScriptRunner r;
        r.Load(Block("t", "", std::string("p = 创建图片(strip); 操作图片(p, 播放") + c.args + "); 记录(p);"));
        ASSERT_EQ(r.Start("t"), 10000);
        // The lookup below only covers active applies, so what the script left pending is worked
        // off first.
        r.core.DrainPending();
        const engine::Apply* apply = nullptr;
        // The script does not give back the id of the apply, so the low ids are tried until one is
        // found.
        for (std::int32_t id = 1; id < 10 && !apply; ++id)
            apply = r.core.FindActiveApply(id);
        ASSERT_NE(apply, nullptr);
        EXPECT_EQ(apply->target_id, std::stoi(r.hook.records[0]));
        EXPECT_EQ(apply->params[7], c.mode);
        EXPECT_EQ(apply->params[8], c.count);
        EXPECT_EQ(apply->params[1], c.budget);
        EXPECT_EQ(apply->params[3], 100); // the first frame's duration
    }

    // Two passes of four 100 ms frames, then the animation ends on the last frame.
    ScriptRunner r;
    r.Load(Block("t", "", "p = 创建图片(strip); 操作实体(p, 显示); 操作图片(p, 播放, 轮数, 2); 记录(p);"));
    ASSERT_EQ(r.Start("t"), 10000);
    engine::SpriteEntity sprite(*r.core.FindEntity(std::stoi(r.hook.records[0])));
    std::vector<int> frames;
    // Ten pumps of 100 ms make 1000 ms, longer than the 800 ms that two passes take, so the
    // animation has to end inside the loop.
    for (int i = 0; i < 10; ++i) {
        r.Pump(100);
        frames.push_back(sprite.GetFrame());
    }
    EXPECT_EQ(frames.back(), 3);
    // Ending on frame 3 does not show that the frames in between were played; having seen frame 1
    // does.
    EXPECT_NE(std::find(frames.begin(), frames.end(), 1), frames.end());
    EXPECT_EQ(r.core.GetApplyCount(), 0);
}

TEST_F(Builtins, PlanesAndTheirDrawing)
{
    ASSERT_EQ(Run("p = 创建平面(40, 20, 255); 记录(p); q = 创建平面(8, 8); 记录(q);"), 10000);
    engine::Entity& plane = EntityOf(runner.hook.records[0]);
    // A plane is a text entity underneath, and this wrapper gives access to its pixels.
    engine::TextEntity text(plane);
    ASSERT_NE(text.Canvas(), nullptr);
    EXPECT_EQ(plane.GetKind(), engine::EntityKind::Text);
    EXPECT_EQ(plane.GetDisplayLayer(), 4);
    EXPECT_EQ(text.Canvas()->pixels[0], engine::TextEntity::ColourToPixel(255, 0xff00ff));
    // The default fill is the key colour: a transparent canvas.
    EXPECT_EQ(engine::TextEntity(EntityOf(runner.hook.records[1])).Canvas()->pixels[0] >> 24, 0u);

    const std::string p = runner.hook.records[0];
    ASSERT_EQ(Run("操作平面(" + p + ", 底色, 65280, 边界色, 16711680); 贴图(" + p + ", strip, 1, 4, 2);"),
              10000)
        << gbk::to_utf8(runner.Messages());
    // A reference, so it also shows what the next script draws. It is not read again after the
    // size change further down.
    const auto& pixels = text.Canvas()->pixels;
    EXPECT_EQ(pixels[0], engine::TextEntity::ColourToPixel(16711680, 0xff00ff)); // the border
    // Pixels are stored row by row at a width of 40, so this is column 1 of row 1, the first one
    // inside the border.
    EXPECT_EQ(pixels[40 + 1], engine::TextEntity::ColourToPixel(65280, 0xff00ff));
    // The picture's frame 1 from (4, 2) on, cut by the canvas.
    EXPECT_EQ(pixels[2 * 40 + 4] & 0xffffffu, 0x80u);
    // Column 30 of the last row, 19. The 32 pixel frame placed at row 2 would reach row 33, and it
    // covers the border here.
    EXPECT_EQ(pixels[19 * 40 + 30] & 0xffffffu, 0x80u);

    ASSERT_EQ(Run("操作平面(" + p + ", 底色, 0, 文字, 2, 2, \"<color=255>字\");"), 10000)
        << gbk::to_utf8(runner.Messages());
    const auto fill = engine::TextEntity::ColourToPixel(0, 0xff00ff);
    // Only a minimum of changed pixels is asked for, so the check does not depend on the exact
    // shape of the glyph.
    EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [&](std::uint32_t px) { return px != fill; }), 10);

    ASSERT_EQ(Run("操作平面(" + p + ", 宽高, 80, 10);"), 10000);
    EXPECT_EQ(text.Canvas()->width, 80);
    EXPECT_EQ(text.Canvas()->height, 10);

    // The function name is a field of its own here because the last call starts with an
    // assignment. 贴图 reports under its own name when called as a function, but under 操作平面 when it
    // is a sub-command.
    struct Refusal
    {
        std::string call;
        std::string name;
        std::string tail;
    } refusals[] = {
        { "创建平面(0, 5);", "创建平面", "失败,参数不合法!" },
        { "创建平面(5, 5, 0, 9);", "创建平面", "失败,参数不合法!" },
        { "创建平面(5);", "创建平面", "参数不足!" },
        { "操作平面(" + p + ", 宽高, 5000, 5);", "操作平面", "失败,参数不合法!" },
        { "操作平面(" + p + ", 文字, 1, 2);", "操作平面", "参数不足!" },
        { "操作平面(" + p + ", 旋转);", "操作平面", "失败,参数不合法!" },
        { "操作平面(" + p + ", 贴图, 0, 0, 没有, 0);", "操作平面", "失败!" },
        { "贴图(" + p + ", 没有);", "贴图", "失败!" },
        { "q = 创建图片(strip); 操作平面(q, 底色, 0);", "操作平面", "失败!" },
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.call);
        runner.messages.clear();
        EXPECT_EQ(Run(r.call), 13000);
        ASSERT_FALSE(runner.messages.empty());
        EXPECT_EQ(runner.messages[0], CallError(r.name, r.tail));
    }
}

TEST_F(Builtins, ResourceFunctionsStayBelowTheirFolder)
{
    engine::ResourceManager& res = engine::ResourceManager::Instance();
    // The resource manager is shared by the whole process, so its folder is kept here and put back
    // at the end.
    const std::string base = res.GetBasePath();
    // Loading the same picture a second time is no error.
    ASSERT_EQ(Run("动态加载(plain.png); 动态加载(plain.png);"), 10000) << gbk::to_utf8(runner.Messages());
    EXPECT_NE(res.IsImageRegistered("plain"), 0);

    // A path that climbs out with ".." or starts at the root is refused as a bad argument, while a
    // missing file inside the folder is a plain failure.
    struct Refusal
    {
        const char* call;
        const char* name;
        const char* tail;
    } refusals[] = {
        { "动态加载(missing.png);", "动态加载", "失败!" },
        { "动态加载(\"../plain.png\");", "动态加载", "失败,参数不合法!" },
        { "动态加载(\"/etc/passwd\");", "动态加载", "失败,参数不合法!" },
        { "设置资源目录(\"../up\");", "设置资源目录", "失败,参数不合法!" },
        { "设置资源目录(\"/abs\");", "设置资源目录", "失败,参数不合法!" },
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.call);
        runner.messages.clear();
        EXPECT_EQ(Run(r.call), 13000);
        ASSERT_FALSE(runner.messages.empty());
        EXPECT_EQ(runner.messages[0], CallError(r.name, r.tail));
        // No refused call may have moved the resource folder, not even for a moment that the next
        // call would see.
        EXPECT_EQ(res.GetBasePath(), base);
    }
    // A file that is there but is no picture fails the call too; the program goes on.
    std::ofstream(std::filesystem::path(base) / "fake.png") << "not a picture";
    runner.messages.clear();
    EXPECT_EQ(Run("动态加载(fake.png);"), 13000);
    ASSERT_FALSE(runner.messages.empty());
    EXPECT_EQ(runner.messages[0], CallError("动态加载", "失败!"));
    EXPECT_EQ(res.IsImageRegistered("fake"), 0);

    EXPECT_EQ(Run("设置资源目录(" + std::string(300, 'd') + ");"), 13000);
    EXPECT_EQ(res.GetBasePath(), base);

    EXPECT_EQ(Run("设置资源目录(skins);"), 10000);
    // The new folder is taken from the program's own directory, not from the resource folder in
    // use before, and gets a closing slash.
    EXPECT_EQ(res.GetBasePath(), engine::GetExeDir() + "skins/");
    res.SetBasePath(base);
}

TEST_F(Builtins, TimeStampWritesTheTextAsItStands)
{
    // The first text would change if it were used as a printf format. The second is 1400
    // characters long, made by doubling s at run time, since the precompiler already refuses a
    // single expression of 1025.
    ASSERT_EQ(Run("时间戳(\"50% %s %d\"); s = " + std::string(700, 'x') + "; t = s + s; 时间戳(t);"), 10000);
    ASSERT_GE(runner.log.lines.size(), 2u);
    const std::string& percent = runner.log.lines[runner.log.lines.size() - 2];
    // The line starts with the time, so the comparison begins at the first colon.
    EXPECT_EQ(percent.substr(percent.find(':')), ":50% %s %d");
    const std::string& cut = runner.log.lines.back();
    // The limit holds for the whole line, with the time and the colon counted in.
    EXPECT_LE(cut.size(), 1023u);
    EXPECT_EQ(cut.substr(0, cut.find(':') + 3), std::to_string(engine::GetLastTickMs()) + ":xx");
}

TEST_F(Builtins, SoundEffectsPlayFromTheSoundFolderOnly)
{
    enginetest::FakeAudio audio;
    // The process id keeps test processes that run at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quli-script-sounds-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "ding.wav") << "RIFF";
    runner.core.GetAudio().SetSoundDir(dir.string() + "/");
    ASSERT_EQ(Run("播放音效(ding.wav);"), 10000);
    ASSERT_EQ(audio.system_sounds.size(), 1u);
    EXPECT_EQ(audio.system_sounds[0].what, (dir / "ding.wav").string());
    // The quotes belong to the script text. Both names must be refused for their path alone,
    // before any sound is played.
    for (const char* name : { "\"../ding.wav\"", "\"/tmp/ding.wav\"" }) {
        SCOPED_TRACE(name);
        runner.messages.clear();
        EXPECT_EQ(Run(std::string("播放音效(") + name + ");"), 13000);
        ASSERT_FALSE(runner.messages.empty());
        EXPECT_EQ(runner.messages[0], CallError("播放音效", "失败,参数不合法!"));
    }
    EXPECT_EQ(audio.system_sounds.size(), 1u);
    std::filesystem::remove_all(dir);
}

// a and b take 16,777,216 + 8,388,608 = 25,165,824 pixels, which is allowed. A further 16,777,216
// would make about 41.9 million, which is refused both for a new plane and for growing p. Deleting
// a brings the total back to where the same plane fits.
TEST_F(Builtins, ScriptPlanesShareOnePixelAllowance)
{
    // 16 M + 8 M pixels of planes leave no room for another 16 M, made or grown to.
    ASSERT_EQ(Run("a = 创建平面(4096, 4096); b = 创建平面(4096, 2048); p = 创建平面(10, 10); 记录(a, p);"),
              10000);
    const std::string ids = runner.hook.records.back();
    const std::string a = ids.substr(0, ids.find('|'));
    const std::string p = ids.substr(ids.find('|') + 1);
    EXPECT_EQ(Run("c = 创建平面(4096, 4096);"), 13000);
    EXPECT_EQ(runner.messages[runner.messages.size() - 2], CallError("创建平面", "失败!"));
    EXPECT_EQ(Run("操作平面(" + p + ", 宽高, 4096, 4096);"), 13000);
    EXPECT_EQ(runner.messages[runner.messages.size() - 2], CallError("操作平面", "失败!"));
    // A deleted plane gives its pixels back.
    ASSERT_EQ(Run("操作实体(" + a + ", 删除); c = 创建平面(4096, 4096);"), 10000)
        << gbk::to_utf8(runner.Messages());
}
