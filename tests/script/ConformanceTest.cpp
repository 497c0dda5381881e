// The language's conformance table: each row loads its scripts, starts them in order, pumps the
// engine's frames and compares what the scripts recorded (the game function 记录) and the
// messages they showed (engine event 88).

#include "ScriptRunner.h"

#include <gtest/gtest.h>

#include "engine/entities/EntityKinds.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace scripttest;

namespace {

// One conformance case as plain data. Table loads the scripts, starts the named ones in order,
// pumps, runs the optional check and only then compares records and messages, so a check may still
// start scripts or pump frames whose output the row expects.
struct Row
{
    // Serves only to name the row in a failure trace; the order of rows comes from the vector.
    int number;
    const char* what;
    std::string scripts;
    std::vector<std::string> starts;
    std::vector<std::uint32_t> pumps; // ms before each frame pass
    std::string records;              // " / " between calls, "|" between arguments
    std::vector<std::string> messages;
    // When set and messages is empty, the messages are not compared at all, so such a check must
    // look at them itself if they matter.
    std::function<void(ScriptRunner&)> check = nullptr;
};

// The script name a is part of the text, so this prefix fits only a call made by a script of that
// name; the row appends the function's name.
const std::string kUnsupported =
    "<color=255>脚本<rgb=0,0,255;>a<rgb=255,255,255>调用了一个不支持的函数<rgb=0,255,0>";

// Builds every row afresh. Each row gets its own runner, so script names such as a and b may
// repeat from row to row.
std::vector<Row> Rows()
{
    std::vector<Row> rows;
    // 整数 cuts 1.5 to 1, giving 3, and 字符 joins the texts to 12. Under 默认类型 the left operand
    // decides: 1.5 + 2 stays a decimal, while 2 + 1.5 cuts the right side to 1 and gives 3.
    rows.push_back(
        { 1,
          "the type word decides the operands' tags",
          Block("a", "", "整数; 记录(1.5 + 2); 字符; 记录(1 + 2); 默认类型; 记录(1.5 + 2); 记录(2 + 1.5);"),
          { "a" },
          {},
          "3 / 12 / 3.500000 / 3",
          {} });
    // Both 1.9 and 1.2 become 1 before the comparison, so the first result is FALSE.
    rows.push_back({ 2,
                     "\">\" compares integers; \"<=\" is less or equal",
                     Block("a", "", "记录(1.9 > 1.2, 2 <= 2, 1 <= 2, 3 <= 2);"),
                     { "a" },
                     {},
                     "FALSE|TRUE|TRUE|FALSE",
                     {} });
    // The last line takes both branches: 或者 tests its own condition even though the 如果 before it
    // was taken, so it does not act as an else-if.
    rows.push_back({ 3,
                     "如果 / 否则 both ways; 或者 is a condition of its own",
                     Block("a", "",
                           "x = 5; 如果 (x > 3) { 记录(大); } 否则 { 记录(小); }\r\n"
                           "x = 1; 如果 (x > 3) { 记录(大); } 否则 { 记录(小); }\r\n"
                           "如果 (1) { 记录(a); } 或者 (1) { 记录(b); }"),
                     { "a" },
                     {},
                     "大 / 小 / a / b",
                     {} });
    // Four rounds with two waits of 200 ms each need the eight pumps. The loops leave i = 4 and k
    // = 2, and y comes from the last round, (1 + 1) * 2 = 4. The 返回 branch must be skipped, or the
    // final 记录 would never run.
    rows.push_back(
        { 4,
          "当 sums 0..4; the worked example runs its loops",
          Block("a", "", "s = 0; i = 0; 当 (i < 5) { s = s + i; i = i + 1; } 记录(s);") +
              "脚本开始 闪烁(精灵, 次数);\r\n变量 i = 0;\r\n当 (i < 次数) {\r\n    操作实体(精灵, 隐藏);\r\n"
              "    等待(200);\r\n    操作实体(精灵, 显示);\r\n    等待(200);\r\n    i = i + 1;\r\n}\r\n"
              "如果 (次数 > 3 && i != 0)\r\n{\r\n    时间戳(i);\r\n}\r\n否则\r\n{\r\n    返回;\r\n}\r\n"
              "从 (k = 0; k < 2; k = k + 1) {\r\n    y = (k + 1) * 2;\r\n}\r\n记录(i, k, "
              "y);\r\n脚本结束;\r\n" +
              Block("b", "", "p = 创建图片(strip); 闪烁(p, 4);"),
          { "a", "b" },
          std::vector<std::uint32_t>(8, 200),
          "10 / 4|2|4",
          {} });
    // Each 跳转 leaves its two open blocks from inside. Row 6 shows that thirteen nested blocks are
    // refused, so blocks left behind would end this script long before n reaches 20.
    rows.push_back({ 5,
                     "跳出 from a 如果 inside a loop; twenty backward 跳转 leave no block behind",
                     Block("a", "",
                           "i = 0; 当 (1) { i = i + 1; 如果 (i == 3) { 跳出; } 如果 (0) { } } 记录(i);\r\n"
                           "n = 0; 标记 top; { n = n + 1; 如果 (n < 20) { 跳转 top; } } 记录(n);"),
                     { "a" },
                     {},
                     "3 / 20",
                     {} });
    // The stray brace is only found when execution reaches it, so b still records 1 first.
    rows.push_back({ 6,
                     "thirteen nested blocks; a stray \"}\"",
                     Block("a", "", "{{{{{{{{{{{{{ }}}}}}}}}}}}}") + Block("b", "", "记录(1); }"),
                     { "a", "b" },
                     {},
                     "1",
                     { "段落嵌套过多!", "右括号匹配错误!少了一个左括号,大哥!" } });
    // The selector 1 is a prefix of 12, so the earlier label 12 wins over the exact match further
    // down. Execution then runs on through label 1 to the end.
    rows.push_back(
        { 7,
          "匹配 jumps to the first label that begins with the selector and falls through",
          Block("a", "", "x = 1; 匹配 x; 标记 12; 记录(twelve); 标记 1; 记录(one); 匹配完毕; 记录(end);"),
          { "a" },
          {},
          "twelve / one / end",
          {} });
    // The first definition stands, so g stays 5 and the selector finds label 5. 传出 g finds no
    // local of that name and passes the bare name on.
    rows.push_back({ 8,
                     "a global defined twice; 匹配 sees globals, 传出 does not",
                     Block("a", "", "全局变量 g = 5; 全局变量 g = 6;") +
                         Block("b", "", "匹配 g; 标记 5; 记录(seen); 匹配完毕; 传出 g; 函数 记录;"),
                     { "a", "b" },
                     {},
                     "seen / g",
                     { "脚本a全局变量g重复定义!" },
                     [](ScriptRunner& r) { EXPECT_EQ(r.Global("g"), "5"); } });
    // B leaves 3 and 9 in its list. An assignment takes the first item, so x is 3; a bare call
    // leaves the whole list for the next 函数 to pass on, hence 3|9.
    rows.push_back({ 9,
                     "a serial call hands its final parameter list back",
                     Block("a", "", "x = B(1, 2); 记录(x); B(1, 2); 函数 记录;") +
                         Block("B", "a, b", "r = a + b; 传出 r, 9;"),
                     { "a" },
                     {},
                     "3 / 3|9",
                     {} });
    // The pumps are left empty because the check must see both instances while B still waits. It
    // does the pumping itself, before the records are compared.
    rows.push_back(
        { 10,
          "a caller waits for its waiting callee and resumes after it",
          Block("a", "", "B(); 记录(a);") + Block("B", "", "v = 7; 等待(100); 记录(b); 传出 结果;"),
          { "a" },
          {},
          "b / a",
          {},
          [](ScriptRunner& r) {
              // Each entry shows the name, the wait in brackets and the locals: a waits for its
              // callee without a time, B waits 100 ms and holds v = 7.
              EXPECT_EQ(r.Instances(), "a(){} / B(100){v=7}");
              // Four passes of 30 ms make 120 ms, enough to end the wait of 100 ms.
              for (int i = 0; i < 4; ++i)
                  r.Pump(30);
              EXPECT_EQ(r.manager->RunningScriptCount(), 0);
          } });
    // 时间戳 and 记录 run at once and do not use up anything. The b between a1 and a2 is from the
    // second, serial call, which a waits for; the queued first call records the last b in the
    // pumped frame.
    rows.push_back(
        { 11,
          "并行 starts the next script call later; the one after it is serial",
          Block("a", "", "并行; B(); 时间戳(1); 记录(a1); B(); 记录(a2);") + Block("B", "", "记录(b);"),
          { "a" },
          { 30 },
          "a1 / b / a2 / b",
          {},
          [](ScriptRunner& r) { EXPECT_TRUE(r.log.Has("1000:1")); } });
    rows.push_back({ 12,
                     "触发脚本 passes its parameters; an unknown name shows and the caller goes on",
                     Block("a", "", "触发脚本(名字, 1, 2); RUNSCRIPT(无此); 记录(after);") +
                         Block("名字", "p, q", "记录(p, q);"),
                     { "a" },
                     {},
                     "1|2 / after",
                     { "<break;break;>   脚本运行错误,无此不存在!<break;break>" } });
    // Red sits in the low byte and blue in the third, so full blue is 255 * 65536 = 16711680. A
    // component of 300 keeps only 300 - 256 = 44.
    rows.push_back({ 13,
                     "colours cut each component to 8 bits",
                     Block("a", "", "记录(颜色(255, 0, 0), 红黄绿(0, 0, 255), RGB(300, 0, 0));"),
                     { "a" },
                     {},
                     "255|16711680|44",
                     {} });
    // The screen size replaces the 1, 2, 3 in the list instead of adding to it, so 记录 sees two
    // values.
    rows.push_back({ 14,
                     "函数 @f calls the script its variable names; the screen size is two integers",
                     Block("a", "", "f = \"B\"; 函数 @f; 传出 1, 2, 3; 函数 获取当前屏幕大小; 函数 记录;") +
                         Block("B", "", "记录(b);"),
                     { "a" },
                     {},
                     "b / 800|600",
                     {} });
    // The unsupported call shows a second, empty message after its own. The 运算 + error quotes the
    // script from the operator on, which is why the closing line appears in it. With two operands,
    // ^ passes the count test and fails on the operator itself.
    rows.push_back({ 15,
                     "the error texts",
                     Block("a", "", "不存在的函数();") + Block("b", "", "传出 1; 运算 +;") +
                         Block("c", "", "传出 1, 2; 运算 ^;") + Block("d", "", "解释器 2.0;"),
                     { "a", "b", "c", "d" },
                     {},
                     "",
                     { kUnsupported + "不存在的函数", "", "运算传入参数不能小于2,+;\r\n脚本结束;\r\n",
                       "无法匹配的运算操作符^!", "脚本版本号过高,请换用更高级的脚本解释器!" } });
    // A name of 256 bytes is accepted and one of 257 refused; a value of 1025 bytes is refused as
    // well. Both errors quote the script text from the overlong part on.
    rows.push_back({ 16,
                     "the readers' limits hold while running",
                     Block("a", "", "变量 " + std::string(256, 'v') + " = 1; 记录(ok);") +
                         Block("b", "", "变量 " + std::string(257, 'v') + " = 1;") +
                         Block("c", "", "变量 w = " + std::string(1025, 'w') + ";"),
                     { "a", "b", "c" },
                     {},
                     "ok",
                     { "前缀超长:" + std::string(257, 'v') + " = 1;\r\n脚本结束;\r\n",
                       "后缀超长: " + std::string(1025, 'w') + ";\r\n脚本结束;\r\n" } });
    // The return values of Load are what is tested, so scripts stays empty and the check does the
    // loading and starting.
    rows.push_back(
        { 17,
          "loading: duplicates count and the first wins; unfinished blocks; comments",
          "",
          {},
          {},
          "first / http://x",
          {},
          [](ScriptRunner& r) {
              // The result counts both definitions, though only the first is kept.
              EXPECT_EQ(r.Load(Block("d", "", "记录(first);") + Block("d", "", "记录(second);")), 2);
              EXPECT_EQ(r.Load("脚本开始 e(); 记录(e);"), 0);
              // The end word without its semicolon does not close the block, so f is not loaded.
              EXPECT_EQ(r.Load("脚本开始 f(); 记录(f); 脚本结束"), 0);
              // A // inside quotes is text, while the ones outside hide the rest of their line.
              EXPECT_EQ(r.Load(Block("g", "", "// 记录(no);\r\n记录(\"http://x\"); // 记录(no);")), 1);
              // Only d and g remain; e and f added nothing.
              EXPECT_EQ(r.manager->LoadedScriptCount(), 2);
              r.Start("d");
              r.Start("g");
          } });
    // 坐标 yields two values and 宽度 one, so the list handed to 记录 has three entries.
    rows.push_back(
        { 18,
          "a plane is moved, shown and read back",
          Block(
              "a", "",
              "p = 创建平面(100, 40); 操作实体(p, 坐标, 10, 20, 显示); 读取实体(p, 坐标, 宽度); 函数 记录;"),
          { "a" },
          {},
          "10|20|100",
          {} });
    // 坐标 needs two numbers and gets one. Scripts a, c and d each show their error followed by an
    // empty message; b shows nothing and moves its picture one frame on.
    rows.push_back(
        { 19,
          "sub-command errors, frames and unknown picture words",
          Block("a", "", "p = 创建图片(strip); 操作实体(p, 坐标, 10);") +
              Block("b", "", "p = 创建图片(strip); 操作图片(p, 跳帧); 记录(读取实体(p, 类型));") +
              Block("c", "", "p = 创建图片(strip); 操作图片(p, 倒放);") +
              Block("d", "", "p = 创建图片(strip); 贴图(p, strip);"),
          { "a", "b", "c", "d" },
          {},
          "1",
          { "<color=255>脚本<rgb=0,0,255;>a<rgb=255,255,255>调用函数<rgb=0,255,0>操作实体<rgb=255,255,255>"
            "参数不足!",
            "", "<color=255>脚本<rgb=0,0,255;>c<rgb=255,255,255>调用了一个不支持的函数<rgb=0,255,0>操作图片",
            "",
            "<color=255>脚本<rgb=0,0,255;>d<rgb=255,255,255>调用函数<rgb=0,255,0>贴图<rgb=255,255,255>失败!",
            "" },
          [](ScriptRunner& r) {
              // Script a made the first entity, so number 2 is the picture of b.
              engine::Entity* second = r.core.FindEntity(2);
              ASSERT_NE(second, nullptr);
              EXPECT_EQ(engine::SpriteEntity(*second).GetFrame(), 1);
          } });
    // spawn records once when started and once in each of the two pumps, since every run queues
    // the next one instead of nesting.
    rows.push_back(
        { 20,
          "runaway scripts end cleanly",
          Block("loop", "", "当 (1) { }") + Block("self", "", "self();") +
              Block("spawn", "", "并行; spawn(); 记录(s);") + Block("div", "", "记录(1 / 0);") +
              Block("link", "", "p = 创建图片(strip); 绑定实体(p, p);") +
              Block("dir", "", "设置资源目录(\"../x\");") + Block("huge", "", "创建平面(100000, 10);"),
          { "loop", "self", "spawn", "div", "link", "dir", "huge" },
          { 30, 30 },
          "s / s / s",
          {},
          [](ScriptRunner& r) {
              // Guards the indexing below. A failed ASSERT leaves only this lambda, and the table
              // goes on.
              ASSERT_GE(r.messages.size(), 4u);
              EXPECT_EQ(r.messages[0], "脚本loop执行的语句过多,已中止!");
              EXPECT_EQ(r.messages[1], "脚本self调用层次过深,已中止!");
              // From here the messages are searched for, not indexed, as the broken call chain of
              // self may put more of them in between.
              auto has = [&](const std::string& m) {
                  return std::find(r.messages.begin(), r.messages.end(), m) != r.messages.end();
              };
              EXPECT_TRUE(has("运算错误,除数不能为零!"));
              EXPECT_TRUE(has("<color=255>脚本<rgb=0,0,255;>link<rgb=255,255,255>调用函数<rgb=0,255,0>"
                              "绑定实体<rgb=255,255,255>失败,参数不合法!"));
              EXPECT_TRUE(has("<color=255>脚本<rgb=0,0,255;>dir<rgb=255,255,255>调用函数<rgb=0,255,0>"
                              "设置资源目录<rgb=255,255,255>失败,参数不合法!"));
              EXPECT_TRUE(has("<color=255>脚本<rgb=0,0,255;>huge<rgb=255,255,255>调用函数<rgb=0,255,0>"
                              "创建平面<rgb=255,255,255>失败,参数不合法!"));
              // One queued spawn is left, waiting for the next frame.
              EXPECT_EQ(r.manager->RunningScriptCount(), 1);
          } });
    return rows;
}

} // namespace

TEST(Conformance, Table)
{
    // Declared outside the loop, so it outlives every runner.
    PictureFiles pictures;
    for (const Row& row : Rows()) {
        SCOPED_TRACE(std::to_string(row.number) + ": " + row.what);
        ScriptRunner runner;
        // Row 17 has no scripts here and loads its own. For the others a failed load ends the
        // whole table, not just the row.
        if (!row.scripts.empty()) {
            ASSERT_GT(runner.Load(row.scripts), 0);
        }
        // Delivers messages raised while loading, so they come ahead of those from the starts.
        runner.DrainEvents();
        for (const std::string& name : row.starts)
            runner.Start(name);
        for (std::uint32_t ms : row.pumps)
            runner.Pump(ms);
        // Must come before the comparisons, because rows 10 and 17 produce records inside their
        // checks.
        if (row.check)
            row.check(runner);
        EXPECT_EQ(runner.Records(), row.records) << gbk::to_utf8(runner.Records());
        // Rows without a check always compare messages, so an empty list there means that none may
        // appear.
        if (!row.messages.empty() || !row.check) {
            EXPECT_EQ(runner.messages, row.messages) << gbk::to_utf8(runner.Messages());
        }
    }
}
