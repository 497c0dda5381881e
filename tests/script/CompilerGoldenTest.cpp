// Both compilers against their golden files (tests/script/golden), byte for byte, and the
// failures of the precompiler.

#include "ScriptRunner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace scripttest;

namespace {

// The name stays in UTF-8 as read, while the source and expected lines are already converted to
// GBK.
struct GoldenCase
{
    std::string name;
    std::vector<std::string> source;   // precompile cases only
    std::vector<std::string> expected; // lines
};

// Reads "=== name" cases; with `split`, a "---" line separates the source from the expected lines.
std::vector<GoldenCase> ReadGolden(const std::string& file, bool split)
{
    // Binary mode keeps the bytes of each line as they are in the file.
    std::ifstream in(std::string(QULI_SOURCE_DIR) + "/tests/script/golden/" + file, std::ios::binary);
    std::vector<GoldenCase> cases;
    bool in_source = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("=== ", 0) == 0) {
            cases.push_back(GoldenCase { line.substr(4), {}, {} });
            // Without `split` this stays false, so each line of a case goes straight to
            // `expected`.
            in_source = split;
        } else if (cases.empty()) {
            continue; // the file's comment
        } else if (split && in_source && line == "---") {
            // Only the first "---" of a case separates; a later one is an ordinary expected line.
            in_source = false;
        } else {
            (in_source ? cases.back().source : cases.back().expected).push_back(gbk::from_utf8(line));
        }
    }
    return cases;
}

// `after` follows the last line only, and an empty list gives an empty text: a and b with "," and
// ";" become "a,b;".
std::string Join(const std::vector<std::string>& lines, const std::string& between, const std::string& after)
{
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += lines[i] + (i + 1 < lines.size() ? between : after);
    return out;
}

// Reading line by line cannot keep a bare line feed inside an expected line, so the golden file
// writes it as <LF>.
std::string Unmark(std::string text)
{
    for (std::size_t at = text.find("<LF>"); at != std::string::npos; at = text.find("<LF>"))
        text.replace(at, 4, "\n");
    return text;
}

// For failure output: UTF-8 with visible line ends.
std::string Show(const std::string& gbk_text)
{
    std::string out;
    for (char c : gbk::to_utf8(gbk_text))
        out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n\n") : std::string(1, c);
    return out;
}

} // namespace

TEST(CompilerGolden, ExpressionCompiler)
{
    ScriptRunner runner;
    const std::vector<GoldenCase> cases = ReadGolden("expressions.golden", false);
    // A file that cannot be opened gives an empty list, and the loop would then pass without
    // checking anything.
    ASSERT_GE(cases.size(), 20u);
    for (const GoldenCase& c : cases) {
        // The name of a case is the expression itself, without its closing semicolon.
        const std::string expression = gbk::from_utf8(c.name) + ";";
        std::string expected;
        // The golden lines leave out the indent of seven spaces, the semicolon and the line end
        // that the compiler writes around each instruction.
        for (const std::string& line : c.expected)
            expected += "       " + line + ";\r\n";
        const std::string actual = runner.manager->CompileExpression(ScriptRunner::Text(expression)).text();
        EXPECT_EQ(actual, expected) << c.name << "\n" << Show(actual);
    }
    EXPECT_TRUE(runner.messages.empty());
}

TEST(CompilerGolden, Precompiler)
{
    ScriptRunner runner;
    const std::vector<GoldenCase> cases = ReadGolden("precompile.golden", true);
    ASSERT_GE(cases.size(), 7u);
    for (const GoldenCase& c : cases) {
        const std::string source = Join(c.source, "\r\n", "");
        // The source has no line end after its last line, but the compiled text has one after each
        // line.
        const std::string expected = Unmark(Join(c.expected, "\r\n", "\r\n"));
        ScriptValue flat = runner.manager->Precompile(ScriptRunner::Text(source));
        EXPECT_EQ(flat.type(), engine::ScriptType::Text) << c.name;
        EXPECT_EQ(flat.text(), expected) << c.name << "\n" << Show(flat.text());
    }
    EXPECT_TRUE(runner.messages.empty()) << Show(runner.Messages());
}

TEST(CompilerGolden, PrecompilerFailures)
{
    // `loads` tells whether the script is usable in spite of the message. An empty `message`
    // stands for the case where only the start of the text is compared, and `records` is what a
    // loaded script must have recorded.
    struct Case
    {
        const char* what;
        std::string body;
        bool loads;
        std::string message;
        std::string records = "";
    } cases[] = {
        { "a \")\" without \"(\" reports and compiling goes on", "a = 1);\r\n记录(a);", true,
          "运算格式括号不匹配!", "1" },
        { "an overlong assignment target fails the load", std::string(257, 't') + " = 1;", false,
          "前缀超长:" + std::string(257, 't') + " = 1;\r\n脚本结束;" },
        { "an overlong expression fails the load", "x = " + std::string(1025, 'e') + ";", false,
          "后缀超长: " + std::string(1025, 'e') + ";\r\n脚本结束;" },
        { "a condition that is never closed fails the load", "如果 (x { }", false,
          "条件句括号匹配错误!(x { }\r\n脚本结束;" },
        { "a counting loop without its second \";\"", "从 (i = 0; i < 2) { }", false,
          "条件句括号匹配错误!(i = 0; i < 2) { }\r\n脚本结束;" },
        { "an expression too big for the work areas yields nothing",
          [] {
              // Each round adds four characters, so 45 rounds give 1 + 45 * 4 = 181. That is far
              // below the length refused above, so it is the nesting that is too much.
              std::string e = "1";
              for (int i = 0; i < 45; ++i)
                  e = "(" + e + "+1)";
              return e;
          }() +
              ";\r\n记录(1);",
          true, "", "1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new runner for each case, so that exactly one message and, after a failed load, no
        // loaded script can be expected.
        ScriptRunner runner;
        const int loaded = runner.Load(Block("p", "", c.body));
        runner.DrainEvents();
        ASSERT_EQ(runner.messages.size(), 1u) << Show(runner.Messages());
        if (!c.message.empty()) {
            EXPECT_EQ(runner.messages[0], c.message) << Show(runner.messages[0]);
        } else {
            EXPECT_EQ(runner.messages[0].rfind("表达式过于复杂,无法编译:", 0), 0u);
        }
        if (c.loads) {
            EXPECT_EQ(loaded, 1);
            // The statement after the faulty one must still run, which the recorded 1 shows.
            EXPECT_EQ(runner.Start("p"), 10000);
            EXPECT_EQ(runner.Records(), c.records);
        } else {
            // A failed load gives -1 and leaves nothing behind in the manager.
            EXPECT_EQ(loaded, -1);
            EXPECT_EQ(runner.manager->LoadedScriptCount(), 0);
        }
    }
}
