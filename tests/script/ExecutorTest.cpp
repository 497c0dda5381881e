// The executor on the flat statement form: operators and types, variables and labels, blocks and
// their scans, and the statement errors.

#include "ScriptRunner.h"

#include "script/ResultCodes.h"
#include "script/Script.h"
#include "script/TextReaders.h"

#include <gtest/gtest.h>

#include <string>

using namespace scripttest;

namespace {

// Runs one body as script "t"; the records and the messages.
struct Outcome
{
    int result;
    std::string records;
    std::string messages;
};

Outcome RunBody(const std::string& body)
{
    ScriptRunner runner;
    EXPECT_EQ(runner.Load(Block("t", "", body)), 1) << gbk::to_utf8(runner.Messages());
    const int result = runner.Start("t");
    return Outcome { result, runner.Records(), runner.Messages() };
}

struct RecordCase
{
    const char* body;
    const char* records;
};

// Each body runs to its end and records what the case says.
void ExpectRecords(std::initializer_list<RecordCase> cases)
{
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.body);
        const Outcome o = RunBody(c.body);
        EXPECT_EQ(o.result, 10000) << gbk::to_utf8(o.messages);
        EXPECT_EQ(o.records, c.records);
    }
}

// Steps a flat text by hand until it leaves the running codes.
int StepFlat(script::Script& s)
{
    for (int i = 0; i < 1000; ++i) {
        const int r = s.Step();
        if (r != script::result::kNext)
            return r;
    }
    return -1;
}

} // namespace

TEST(Executor, OperatorsAndTypeWords)
{
    ExpectRecords({
        { "句柄; 传出 5, 3; 运算 -; 函数 记录;", "2" },
        { "小数; 传出 1, 2; 运算 +; 函数 记录;", "3.000000" },
        { "字符; 传出 abcde, cd; 运算 -; 函数 记录; 传出 abc, x; 运算 -; 函数 记录;", "cd / abc" },
        { "字符; 传出 ab, cd; 运算 *; 函数 记录; 传出 ab, cd; 运算 /; 函数 记录;", "abcd / ab" },
        { "记录(7 % 3, -7 % 3, 6 & 3, 6 | 3);", "1|-1|2|7" },
        { "记录(1 == 1.0, abc < abd, abc >= abd, 2 != 2);", "TRUE|TRUE|FALSE|FALSE" },
        { "传出 TRUE, 0; 运算 &&; 函数 记录; 传出 TRUE, 0; 运算 ||; 函数 记录;", "FALSE / TRUE" },
        { "记录(2147483647 + 1, 99999999999 + 0, -2147483648 / -1, -2147483648 % -1);",
          "-2147483648|2147483647|-2147483648|0" },
        { "记录(1.0 / 0, 1.5 * 2);", "inf|3.000000" },
        { "x = 2; 记录(x * -3, 10 - -1, -x);", "-6|11|-2" },
    });
}

TEST(Executor, VariablesAndLabels)
{
    ExpectRecords({
        // Without "=", 变量 takes the next statement's text and skips it.
        { "变量 x;\r\n记录(1);\r\n记录(x);", " / 传出 1" },
        { "变量 s = \"a;b\"; 记录(s);", "\"a;b\"" }, // unevaluated: the quotes stay
        // A zero-argument call passes the caller's list as it stands.
        { "传出 1, 2; 记录();", "1|2" },
        // A 跳转 to a label that has not run yet goes on.
        { "跳转 later; 记录(a); 标记 later; 记录(b);", "a / b" },
        // A 如果 block holding a loop and more statements leaves normally.
        { "i = 0; 如果 (1) { 当 (i < 2) { i = i + 1; } 记录(i); } 记录(end);", "2 / end" },
        // A skipped block's scan ignores braces inside quotes and trail bytes.
        { "如果 (0) { 记录(\"}\"); 记录(倉); } 记录(after);", "after" },
        // 否则 reads the TRUE that a plain block leaves.
        { "{ 传出 0; } 否则 { 记录(no); } 记录(yes);", "yes" },
    });

    // A label's value is the position after its statement; a 传出 item of that name pushes it.
    ScriptRunner runner;
    runner.Load(Block("t", "", "标记 L; 传出 L; 函数 记录;"));
    runner.Start("t");
    const std::string_view flat = runner.manager->FindScript("t")->Source();
    const std::size_t after = flat.find("标记 L;") + std::string("标记 L;").size();
    EXPECT_EQ(runner.Records(), std::to_string(after));
}

TEST(Executor, NestedLoopsAndSkippedBlocksBalance)
{
    ExpectRecords({
        { "s = 0; 从 (k = 0; k < 3; k = k + 1) { 从 (i = 0; i < 2; i = i + 1) { s = s + 1; } } 记录(s, k);",
          "6|3" },
        { "i = 0; 如果 (0) { 当 (i < 2) { i = i + 1; } 记录(in); } 记录(i);", "0" },
        { "n = 0; 当 (n < 3) { n = n + 1; m = 0; 当 (1) { m = m + 1; 如果 (m == 2) { 跳出; } } 记录(n, m); }",
          "1|2 / 2|2 / 3|2" },
        { "j = 0; 当 (1) { 从 (i = 0; i < 2; i = i + 1) { } j = j + 1; 如果 (j == 2) { 跳出; } } 记录(j);",
          "2" },
    });
}

TEST(Executor, StatementErrors)
{
    struct Case
    {
        const char* body;
        std::string message;
    } cases[] = {
        { "传出 1, 2; 传入 a, , b;", "传入：接受参数名不能为空!" },
        { "传出 1; 传入 a, b;", "t:GetParamValue错误,传入参数不足!" },
        { "否则; 记录(x);",
          "Else语法错误，缺乏前置条件\r\n       传出 x;\r\n       函数 记录;\r\n脚本结束;\r\n" },
        { "{ 跳出; }", "跳出失败!" },
        { "如果 (0) { ", "条件句括号匹配错误!" },
        { "传出 999999; 传入 L; 跳转 L;", "跳转位置越界:L" },
        { "记录(5 % 0);", "运算错误,除数不能为零!" },
        { "匹配 x; 标记 x;", "匹配错误，没有正确的结束语." },
        // Texts grow only by joining; a doubling loop stops at the length limit.
        { "s = x; 当 (1) { s = s + s; }", "运算结果超长!" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const Outcome o = RunBody(c.body);
        EXPECT_EQ(o.result, 13000);
        EXPECT_EQ(o.messages, c.message) << gbk::to_utf8(o.messages);
    }
}

TEST(Executor, FlatTextWrittenByHand)
{
    using namespace std::string_literals;
    script::VariableMap globals;
    struct Case
    {
        std::string flat;
        int result;
        const char* error;
    } cases[] = {
        { "脚本开始 t();\r\n飞翔;\r\n脚本结束;"s, 13000, "脚本调用了一个无法识别的符号:飞翔!" },
        { "脚本开始 t();\r\n%ForStart%;\r\n脚本结束;"s, 13000, "循环语句缺少%ForBeGin%!" },
        { "脚本开始 t();\r\n匹配 ;\r\n脚本结束;"s, 13000, "匹配语句不能匹配空." },
        { "脚本开始 t();\r\n{;{;{;{;{;{;{;{;{;{;{;{;{;\r\n脚本结束;"s, 13000, "段落嵌套过多!" },
        // Empty statements at ";", "(" and a zero byte are stepped over.
        { "脚本开始 t();\r\n(;;(\0;\r\n返回;"s, 10000, "" },
        // An overlong keyword is stepped over a character at a time until a shorter one is read.
        { "脚本开始 t();\r\n获取当前屏幕大小X;\r\n"s, 13000, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(gbk::to_utf8(c.flat));
        script::Script s(&globals);
        ASSERT_EQ(s.SetSource(script::TextValue(c.flat)), 1);
        EXPECT_EQ(StepFlat(s), c.result);
        if (c.error) {
            EXPECT_EQ(s.ErrorText().text(), c.error);
        }
    }
}
