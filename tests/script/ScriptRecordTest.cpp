// The script record: header reading, copies, and the parameter list's split and join.

#include "script/Script.h"
#include "script/TextReaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace script;

namespace {

// Flattens the parameter list to its texts in order, so a test can compare the whole list at once.
// The type tags are lost on the way and need their own checks through GetParam.
std::vector<std::string> Texts(const Script& s)
{
    std::vector<std::string> out;
    for (const ScriptValue& v : s.Params())
        out.push_back(v.text());
    return out;
}

} // namespace

// SetSource gives 1 for a header read up to its parentheses and 0 otherwise. Names may have 32
// bytes; one of 33 is reported with the same text as a missing name. A header without parentheses
// fails too, but keeps its name and sets no error text.
TEST(ScriptRecord, HeaderReading)
{
    // An empty name in a case means that the name is not compared, as in the 32-byte case; the
    // error and the parameter count are compared every time.
    struct Case
    {
        const char* what;
        std::string source;
        int result;
        const char* name;
        const char* error;
        int params;
    } cases[] = {
        { "two parameters", "脚本开始 闪烁(精灵, 次数);\r\n脚本结束;", 1, "闪烁", "", 2 },
        { "empty name before (", "脚本开始 (a);", 1, "", "", 1 },
        { "no parentheses", "脚本开始 x;\r\n脚本结束;", 0, "x", "", 0 },
        { "33-byte name", "脚本开始 " + std::string(33, 'n') + "();", 0, "", "脚本名为空!", 0 },
        { "32-byte name", "脚本开始 " + std::string(32, 'n') + "();", 1, "", "", 0 },
        { "only blanks after the word", "脚本开始   ", 0, "", "脚本名为空!", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script s(nullptr);
        EXPECT_EQ(s.SetSource(TextValue(c.source)), c.result);
        if (*c.name) {
            EXPECT_EQ(s.Name().text(), c.name);
        }
        EXPECT_EQ(s.ErrorText().text(), c.error);
        EXPECT_EQ(s.HeaderParamCount(), c.params);
        // No header here states a version, so the default must hold, after failed reads too.
        EXPECT_EQ(s.Version(), 1.0);
    }
}

// A copy starts from the compiled text but must keep its own locals and parameters, or one run
// would leave values behind for the next.
TEST(ScriptRecord, CopiesOwnTheirVariablesAndParameters)
{
    VariableMap globals;
    Script compiled(&globals);
    ASSERT_EQ(compiled.SetSource(TextValue("脚本开始 a();\r\n脚本结束;")), 1);
    Script copy(compiled);
    copy.SetLocal("x", TextValue("1"));
    copy.PushParam(TextValue("p"));
    EXPECT_EQ(compiled.FindLocal("x"), nullptr);
    EXPECT_EQ(compiled.ParamCount(), 0);
    EXPECT_EQ(copy.Source().data(), compiled.Source().data()); // the statement text is shared

    // A second source clears what the first left.
    copy.SetSource(TextValue("脚本开始 b();"));
    EXPECT_EQ(copy.ParamCount(), 0);
    EXPECT_EQ(copy.FindLocal("x"), nullptr);
    EXPECT_EQ(copy.Name().text(), "b");
}

// Covers SplitParams and JoinParams, and how far one undoes the other.
TEST(ScriptRecord, SplitAndJoin)
{
    // An empty item between two commas counts, but nothing is added after a final comma: "a,,b"
    // gives three items and "a," gives one. Commas inside quotes do not split, and the quotes stay
    // in the item.
    struct Case
    {
        const char* text;
        std::vector<std::string> items;
    } cases[] = {
        { "a, b", { "a", "b" } },
        { "a,,b", { "a", "", "b" } },
        { "a,", { "a" } },
        { "", {} },
        { "   ", {} },
        { " a  , b  ", { "a", "b  " } }, // leading blanks trimmed, trailing kept on the last item
        { "\"x, y\", z", { "\"x, y\"", "z" } },
        { "倉,東", { "倉", "東" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Script s(nullptr);
        s.PushParam(TextValue("old"));
        // The result is the length of the whole list, not the number of new items, so an empty
        // text still gives 1 for the old entry.
        EXPECT_EQ(s.SplitParams(c.text), static_cast<int>(c.items.size()) + 1); // appends
        std::vector<std::string> expected { "old" };
        expected.insert(expected.end(), c.items.begin(), c.items.end());
        EXPECT_EQ(Texts(s), expected);
    }

    Script s(nullptr);
    // An empty list joins to a value without a type, not to an empty text.
    EXPECT_EQ(s.JoinParams().type(), ScriptType::None);
    s.PushParam(ScriptValue(3, std::uint8_t { 0 }));
    s.PushParam(TextValue("a,b"));
    ScriptValue joined = s.JoinParams();
    EXPECT_EQ(joined.text(), "3,a,b");
    // Joining and splitting keep the texts, not the tags; an unquoted comma makes two entries.
    Script back(nullptr);
    // Two entries went in and three come out, because the comma inside "a,b" splits as well.
    back.SplitParams(joined.text());
    EXPECT_EQ(Texts(back), (std::vector<std::string> { "3", "a", "b" }));
    EXPECT_EQ(back.GetParam(0).type(), ScriptType::Text);
    // Positions outside the three entries, past the end or negative, give an untyped value.
    EXPECT_EQ(back.GetParam(5).type(), ScriptType::None);
    EXPECT_EQ(back.GetParam(-1).type(), ScriptType::None);
}

// LookupVariable finds locals and globals and gives an unknown name back as its own text, so a
// bare word can serve as a value.
TEST(ScriptRecord, NameResolution)
{
    VariableMap globals;
    globals.emplace("g", TextValue("global"));
    Script s(&globals);
    s.SetLocal("x", TextValue("local"));
    EXPECT_EQ(s.LookupVariable("x").text(), "local");
    EXPECT_EQ(s.LookupVariable("g").text(), "global");
    EXPECT_EQ(s.LookupVariable("nobody").text(), "nobody");

    // 传出 items do not see globals; quoted items give the text between the quotes.
    s.PushValueOf("g");
    s.PushValueOf("x");
    s.PushValueOf("\"a, b\"");
    EXPECT_EQ(Texts(s), (std::vector<std::string> { "g", "local", "a, b" }));

    // Positions count from 0, so 2 is the third item, stored as the local y.
    EXPECT_EQ(s.GetParamValue(2, "y"), 1);
    EXPECT_EQ(s.FindLocal("y")->text(), "a, b");
    // Position 3 is one past the end, so the call returns 0. The error starts with the script's
    // name, which is empty here because no source was read.
    EXPECT_EQ(s.GetParamValue(3, "z"), 0);
    EXPECT_EQ(s.ErrorText().text(), ":GetParamValue错误,传入参数不足!");
}
