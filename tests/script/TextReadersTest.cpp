// The readers' limits, what they use and their messages; the whole-text helpers.

#include "script/TextReaders.h"

#include <gtest/gtest.h>

#include <string>

using namespace script;

namespace {

// `n` counts units, not bytes: a Chinese character takes two bytes in GBK, so eight of them make
// 16. Zero or a negative `n` gives an empty string.
std::string Repeat(const std::string& unit, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += unit;
    return s;
}

// One row of the limit table. The reader gets `before + piece + after` from position 0, and `fits`
// and `message` pick one of three outcomes: the piece is read, it fails with a message, or, with a
// null `message`, it comes back empty and silent.
struct LimitCase
{
    const char* reader;
    Piece (*read)(std::string_view, std::size_t);
    std::string before; // text before the piece
    std::string piece;
    std::string after; // the piece's end
    bool fits;
    const char* message; // the message's fixed part when it does not fit
};

} // namespace

TEST(TextReaders, LimitsHoldExactlyAtTheirSize)
{
    const std::string c16 = Repeat("字", 8); // 16 bytes of GBK
    // Rows come in pairs, one at the limit and one a byte past it. The "15+2" and "255+2" rows put
    // a two-byte character across the limit, so the piece is refused whole rather than cut inside
    // the character. Blanks around a piece don't count: 256 letters with two spaces before and
    // three after still fit.
    const LimitCase cases[] = {
        { "keyword 16", ReadKeyword, "", c16, " x", true, nullptr },
        { "keyword 17", ReadKeyword, "", c16 + "a", " x", false, nullptr },
        { "keyword 15+2", ReadKeyword, "", Repeat("a", 15) + "字", ";", false, nullptr },
        { "name 32", ReadScriptName, " ", Repeat("n", 32), "(", true, nullptr },
        { "name 33", ReadScriptName, " ", Repeat("n", 33), "(", false, "函数名超长:" },
        { "prefix 256", ReadPrefix, "  ", Repeat("p", 256), "   =", true, nullptr },
        { "prefix 257", ReadPrefix, "  ", Repeat("p", 257), "=", false, "前缀超长:" },
        { "prefix 255+2", ReadPrefix, "", Repeat("p", 255) + "字", ";", false, "前缀超长:" },
        { "suffix 1024", ReadSuffix, " ", Repeat("s", 1024), "  ;", true, nullptr },
        { "suffix 1025", ReadSuffix, " ", Repeat("s", 1025), ";", false, "后缀超长:" },
        { "condition 1024", ReadCondition, "x (", Repeat("c", 1024), ")", true, nullptr },
        { "condition 1025", ReadCondition, "x (", Repeat("c", 1025), ")", false, "条件超长:" },
    };
    for (const LimitCase& c : cases) {
        // All rows share the assertions below, so the trace is what names the failing row.
        SCOPED_TRACE(c.reader);
        const std::string text = c.before + c.piece + c.after;
        Piece p = c.read(text, 0);
        if (c.fits) {
            EXPECT_TRUE(p.read());
            EXPECT_EQ(std::string(p.text), c.piece);
            EXPECT_EQ(p.value().type(), ScriptType::Text);
        } else if (c.message == nullptr) {
            // An overlong keyword is an empty piece that uses nothing, without a message.
            EXPECT_TRUE(p.text.empty());
            EXPECT_EQ(p.used, 0u);
            EXPECT_TRUE(p.message.empty());
        } else {
            EXPECT_TRUE(p.failed());
            EXPECT_EQ(p.value().type(), ScriptType::None);
            // The quoted rest includes the leading blanks: for "name 33" it is the space, the 33
            // letters and the "(".
            EXPECT_EQ(p.message, c.message + text); // %s is the rest from the start position
        }
    }
}

TEST(TextReaders, WhatEachReaderUses)
{
    struct Case
    {
        const char* what;
        Piece (*read)(std::string_view, std::size_t);
        std::string text;
        std::string piece;
        // Bytes taken from the start position, with leading blanks and any delimiter the reader
        // swallows. "  变量 x = 1;" gives 2 blanks + 4 bytes + 1 space = 7, while "如果(x)" gives 4
        // because the "(" is left for the next reader.
        std::size_t used;
    };
    const Case cases[] = {
        { "keyword and one space", ReadKeyword, "  变量 x = 1;", "变量", 7 },
        { "keyword and its ;", ReadKeyword, "返回;", "返回", 5 },
        { "keyword before (", ReadKeyword, "如果(x)", "如果", 4 },
        { "keyword before a line break", ReadKeyword, "否则\r\n{", "否则", 4 },
        { "brace alone", ReadKeyword, " {;", "{", 2 },
        { "keyword at ; uses nothing of it", ReadKeyword, " ;", "", 1 },
        { "prefix through =", ReadPrefix, "  abc   = 5;", "abc", 9 },
        { "prefix through ;", ReadPrefix, "k;rest", "k", 2 },
        { "suffix keeps a quoted ;", ReadSuffix, " \"a;b\" ;", "\"a;b\"", 8 },
        { "suffix keeps quoted spaces", ReadSuffix, "\"a \";", "\"a \"", 5 },
        { "name stops at (", ReadScriptName, " 闪烁(精灵)", "闪烁", 5 },
        { "empty name before (", ReadScriptName, "  (a)", "", 2 },
        { "nested condition", ReadCondition, " (a, (b)) {", "a, (b)", 9 },
        { "condition skips to the first (", ReadCondition, "x y (z)", "z", 7 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Piece p = c.read(c.text, 0);
        // Holds for the rows with an empty piece too: finding nothing before a delimiter is not a
        // failure.
        EXPECT_FALSE(p.failed());
        EXPECT_EQ(std::string(p.text), c.piece);
        EXPECT_EQ(p.used, c.used);
    }
}

TEST(TextReaders, BlanksOnlyIsAnEmptyPieceWithoutMessage)
{
    // ReadCondition is left out because it needs parentheses; blanks alone are no empty piece for
    // it, and its failures are checked below.
    for (auto read : { ReadKeyword, ReadScriptName, ReadPrefix, ReadSuffix }) {
        Piece p = read(" \r\n ", 0);
        EXPECT_EQ(p.status, ReadStatus::Empty);
        EXPECT_EQ(p.value().type(), ScriptType::None);
        EXPECT_TRUE(p.message.empty());
    }
    // A condition without "(" or without its ")" fails without reading past the text.
    EXPECT_TRUE(ReadCondition("如果 x {", 0).failed());
    EXPECT_TRUE(ReadCondition("如果 (x {", 0).failed());
    // Unlike an overlong condition, an unclosed one fails without a message.
    EXPECT_TRUE(ReadCondition("如果 (x {", 0).message.empty());
}

TEST(TextReaders, TrailBytesAreNeverDelimiters)
{
    // 倉 is 82 7D ("}" as its trail byte), 東 is 96 7C ("|").
    const std::string cang = "倉";
    // Stops the test if the literals were not compiled to GBK, since the byte positions below
    // would then mean nothing.
    ASSERT_EQ(cang, "\x82\x7d");
    const std::string keyword_text = cang + " x";
    Piece k = ReadKeyword(keyword_text, 0);
    EXPECT_EQ(std::string(k.text), cang);
    // Byte 2 of this text equals "}", but it is the second half of 倉, so the search must step over
    // whole characters.
    EXPECT_EQ(FindOutsideQuotes("a倉;", '}', 0), std::string_view::npos);
    // The "|" byte at index 1 belongs to 東; the real delimiter is at 2.
    EXPECT_EQ(FindText("東|", "|", 0), 2u);
    EXPECT_EQ(CountArguments("東, 倉"), 2);
    EXPECT_FALSE(IsUnaryMinusPlace("東-1", 1)); // the "-" follows a character, not "|"
    EXPECT_TRUE(IsUnaryMinusPlace("a|-1", 1));
}

TEST(TextReaders, WholeTextHelpers)
{
    // Only commas outside quotes and nested parentheses separate arguments, so "f(x, y), z" has
    // two. A trailing comma adds none, and blank text has none.
    struct Count
    {
        const char* text;
        int arguments;
    } counts[] = { { "a, b", 2 }, { "a,", 1 },         { "", 0 },
                   { "  ", 0 },   { "f(x, y), z", 2 }, { "\"a,b\", c", 2 } };
    for (const Count& c : counts)
        EXPECT_EQ(CountArguments(c.text), c.arguments) << c.text;

    // The text starts just inside an already open parenthesis. The ")" at 5 closes the inner pair
    // and the one at 9 is quoted, which leaves 11.
    EXPECT_EQ(FindClosingParen("a, (b), \")\") x"), 11);
    EXPECT_EQ(FindClosingParen("a, (b"), -1);

    // Comparison operators and a quoted "=" don't count, and the search ends at the first ";", so
    // the assignment after it in the last text is not seen.
    for (const char* no : { "a == b;", "a >= b;", "a <= b;", "a != b;", "f(\"=\");", "a; b = c;" })
        EXPECT_FALSE(HasAssignment(no)) << no;
    for (const char* yes : { "a = b == c;", "x=1;" })
        EXPECT_TRUE(HasAssignment(yes)) << yes;

    // The second argument is the index just before the "-", so a minus at index 0 passes npos,
    // which is what 0 - 1 wraps to.
    EXPECT_TRUE(IsUnaryMinusPlace("-1", std::string_view::npos));
    EXPECT_TRUE(IsUnaryMinusPlace("a * -2", 3));
    EXPECT_TRUE(IsUnaryMinusPlace("(-x", 0));
    // Index 6 is the space before the "-"; the check looks back over it and the line break to the
    // "," at 3.
    EXPECT_TRUE(IsUnaryMinusPlace("f(a,\r\n -x", 6));
    EXPECT_FALSE(IsUnaryMinusPlace("a - 1", 1));
    // After a closing parenthesis, as after an operand, the minus is a subtraction.
    EXPECT_FALSE(IsUnaryMinusPlace("f(x) -1", 4));
}
