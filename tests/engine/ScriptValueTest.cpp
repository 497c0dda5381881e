/*
 * Pins down a script value made of a text, a type tag and a flag: how constructors and appends
 * write the text, how the tag is set or detected, and how arithmetic, comparisons and conversions
 * read the text back. Text and Typed build most of the operands, and Typed can pair the same
 * characters with different tags. That matters because the left operand's tag, not the look of its
 * text, picks between number and text handling.
 */
#include "engine/base/ScriptValue.h"
#include "engine/base/LogSink.h"

#include "RecordingLog.h"
#include <climits>
#include <clocale>

#include <gtest/gtest.h>
#include <map>

using namespace engine;

namespace {

ScriptValue Text(const char* s)
{
    ScriptValue v;
    v.AssignString(s);
    return v;
}

// The tag has to be set last, because AssignText itself sets it to Text.
ScriptValue Typed(const char* s, ScriptType t, std::uint8_t flag = 0)
{
    ScriptValue v;
    v.AssignText(s);
    v.SetType(t, flag);
    return v;
}

using enginetest::RecordingLog;

} // namespace

TEST(ScriptValue, ConstructorsWriteTheTextForms)
{
    EXPECT_EQ(ScriptValue(-12, 3).text(), "-12");
    EXPECT_EQ(ScriptValue(-12, 3).type(), ScriptType::Integer);
    EXPECT_EQ(ScriptValue(-12, 3).flag(), 3);
    EXPECT_EQ(ScriptValue(true, 0).text(), "TRUE");
    EXPECT_EQ(ScriptValue(false, 0).type(), ScriptType::Boolean);
    EXPECT_EQ(ScriptValue(3.5, 0).text(), "3.500000");
    EXPECT_EQ(ScriptValue(4000000000u, 0).text(), "4000000000");
    EXPECT_EQ(ScriptValue(4000000000u, 0).type(), ScriptType::Unsigned);
    ScriptValue v(7, 9);
    v.MakeEmpty();
    EXPECT_EQ(v.text(), "");
    EXPECT_EQ(v.type(), ScriptType::None);
    EXPECT_EQ(v.flag(), 0);
}

TEST(ScriptValue, RealsUseTheCLocaleWhateverTheProcessLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The string from setlocale may be overwritten by the next call, so it is copied before the
    // locale changes. Without the restore below, later tests would run with a decimal comma.
    std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    EXPECT_EQ(ScriptValue(2.25, 0).text(), "2.250000");
    EXPECT_DOUBLE_EQ(Text("2.25").ToFloat(), 2.25);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// An empty text or a lone sign still counts as Integer, and more than one dot still gives Real. A
// sign past the start, an exponent or a byte outside ASCII makes it Text. Detection leaves the
// flag alone, which the 4 shows.
TEST(ScriptValue, DetectType)
{
    struct Case
    {
        const char* text;
        ScriptType type;
    } cases[] = {
        { "", ScriptType::Integer },
        { "-12", ScriptType::Integer },
        { "+", ScriptType::Integer },
        { "3.5", ScriptType::Real },
        { "1.2.3", ScriptType::Real },
        { "12a", ScriptType::Text },
        { "1e5", ScriptType::Text },
        { "1-2", ScriptType::Text },
        { "宋体", ScriptType::Text },
        { "\xB0"
          "1",
          ScriptType::Text },
    };
    for (const Case& c : cases) {
        ScriptValue v = Typed(c.text, ScriptType::None, 4);
        v.DetectType();
        EXPECT_EQ(v.type(), c.type) << c.text;
        EXPECT_EQ(v.flag(), 4);
    }
}

TEST(ScriptValue, ArithmeticFollowsTheLeftTag)
{
    ScriptValue i7(7, 1), i5(5, 2), i2(2, 0), i1(1, 0);
    ScriptValue r7 = Typed("7.000000", ScriptType::Real, 1);
    ScriptValue r7b(7.0, 0);
    auto check = [](const ScriptValue& v, const std::string& text, ScriptType type) {
        EXPECT_EQ(v.text(), text);
        EXPECT_EQ(v.type(), type);
    };
    check(ScriptValue::Add(i7, i5), "12", ScriptType::Integer);
    EXPECT_EQ(ScriptValue::Add(i7, i5).flag(), 1); // the left's flag
    check(ScriptValue::Add(r7, i5), "12.000000", ScriptType::Real);
    EXPECT_EQ(ScriptValue::Add(r7, i5).flag(), 2); // a real result takes the right's flag
    check(ScriptValue::Add(Text("abc"), i1), "abc1", ScriptType::Text);
    // When the right text occurs in the left, the result here is the right text with flag 0, not
    // the left with it cut out. When it does not occur, the left comes back whole with its flag,
    // as the "zz" case shows.
    check(ScriptValue::Sub(Text("abcabc"), Text("bc")), "bc", ScriptType::Text);
    EXPECT_EQ(ScriptValue::Sub(Typed("abcabc", ScriptType::Text, 6), Text("bc")).flag(), 0);
    ScriptValue copy = ScriptValue::Sub(Typed("abcabc", ScriptType::Text, 6), Text("zz"));
    check(copy, "abcabc", ScriptType::Text);
    EXPECT_EQ(copy.flag(), 6);
    check(ScriptValue::Div(i7, i2), "3", ScriptType::Integer);
    // Integer division cuts towards zero: -7 / 2 gives -3, not -4.
    check(ScriptValue::Div(ScriptValue(-7, 0), i2), "-3", ScriptType::Integer);
    check(ScriptValue::Div(r7b, i2), "3.500000", ScriptType::Real);
    // A Boolean counts by its text, and "TRUE" read as an integer is 0, so the sum is 1 and not 2.
    check(ScriptValue::Add(ScriptValue(true, 0), i1), "1", ScriptType::Integer);
    check(ScriptValue::Mul(Text("ab"), Text("cd")), "abcd", ScriptType::Text);
    check(ScriptValue::Div(Text("abcd"), Text("cd")), "cd", ScriptType::Text);
    check(ScriptValue::Mul(ScriptValue(6, 0), ScriptValue(7, 0)), "42", ScriptType::Integer);
    // An Unsigned left operand is read as a signed integer: 4000000000 is held at 2147483647, and
    // taking 1 away leaves 2147483646.
    check(ScriptValue::Sub(ScriptValue(4000000000u, 0), i1), "2147483646", ScriptType::Integer);
    check(ScriptValue::Concat("x=", i7), "x=7", ScriptType::Text);
}

TEST(ScriptValue, IntegersWrapIn32Bits)
{
    ScriptValue max(INT_MAX, 0), min(INT_MIN, 0), one(1, 0);
    EXPECT_EQ(ScriptValue::Add(max, one).text(), "-2147483648");
    EXPECT_EQ(ScriptValue::Sub(min, one).text(), "2147483647");
    // 2147483647 * 2 is 4294967294, which is -2 when taken modulo 2 to the 32nd as a signed
    // number.
    EXPECT_EQ(ScriptValue::Mul(max, ScriptValue(2, 0)).text(), "-2");
}

TEST(ScriptValue, BadDivisionsGiveADefinedResultAndALoggedError)
{
    RecordingLog log;
    EXPECT_EQ(ScriptValue::Div(ScriptValue(5, 0), ScriptValue(0, 0)).text(), "0");
    // The true quotient 2147483648 does not fit in 32 bits, so the result stays at INT_MIN.
    EXPECT_EQ(ScriptValue::Div(ScriptValue(INT_MIN, 0), ScriptValue(-1, 0)).text(), "-2147483648");
    // "abc" converts to 0, so this is a division by zero as well.
    EXPECT_EQ(ScriptValue::Div(ScriptValue(5, 0), Text("abc")).text(), "0");
    // The count is taken before the Real division below, so it covers the three integer cases
    // alone.
    EXPECT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(ScriptValue::Div(ScriptValue(1.0, 0), ScriptValue(0, 0)).text(), "inf");
}

TEST(ScriptValue, Comparisons)
{
    ScriptValue ten = Text("10");
    ScriptValue real(10.0, 0);
    // A left tag of Text compares characters, and "10" is not "10.000000". The next line has the
    // same left text tagged Integer, and there the values 10 and 10 match.
    EXPECT_FALSE(ScriptValue::Equal(ten, real)); // texts differ
    EXPECT_TRUE(ScriptValue::Equal(Typed("10", ScriptType::Integer), real));
    EXPECT_TRUE(ScriptValue::NotEqual(ten, real));
    EXPECT_TRUE(ScriptValue::Less(Typed("9", ScriptType::Integer), ten));
    // As text '9' sorts after '1', while the Integer tag one line up makes it 9 < 10.
    EXPECT_FALSE(ScriptValue::Less(Text("9"), ten));         // byte order
    // As a signed char 0xB0 would be negative and sort before 'a'.
    EXPECT_TRUE(ScriptValue::Less(Text("a"), Text("\xB0"))); // bytes compare unsigned
    EXPECT_TRUE(ScriptValue::GreaterEqual(Text("b"), Text("b")));
    EXPECT_TRUE(ScriptValue::Less(Typed("1.5", ScriptType::Real), Typed("1.75", ScriptType::Text)));
    EXPECT_TRUE(Text("abc").StrEqual("abc"));
    EXPECT_TRUE(Text("abc").StrNotEqual("abd"));
    EXPECT_TRUE(Text("2.5").GreaterThanFloat(2.4));

    std::map<ScriptValue, int, ScriptValueLess> table;
    table[Text("b")] = 2;
    table[Text("a")] = 1;
    EXPECT_EQ(table.begin()->second, 1);
}

TEST(ScriptValue, Conversions)
{
    EXPECT_EQ(Text("  -42abc").ToInt(), -42);
    // A number too large for an int is held at the limit instead of wrapping, unlike the sums
    // above.
    EXPECT_EQ(Text("99999999999").ToInt(), INT_MAX);
    EXPECT_EQ(Text("TRUE").ToBool(), 1);
    EXPECT_EQ(Text("FALSE").ToBool(), 0);
    // The word counts in upper case alone. Other text is read as an integer, so "true" gives 0 and
    // "7" gives 7, not 1.
    EXPECT_EQ(Text("true").ToBool(), 0);
    EXPECT_EQ(Text("7").ToBool(), 7);
    EXPECT_DOUBLE_EQ(Text(" -2.5e1x").ToFloat(), -25.0);
    // A second sign ends the number before any digit is read, which leaves 0.
    EXPECT_DOUBLE_EQ(Text("--5").ToFloat(), 0.0);
    EXPECT_DOUBLE_EQ(Text("x").ToFloat(), 0.0);
    EXPECT_EQ(Text("abc").CharAt(1), 'b');
    EXPECT_EQ(Text("abc").CharAt(3), 0);
    EXPECT_EQ(Text("abc").CharAt(-1), 0);
}

TEST(ScriptValue, FindOutsideQuotes)
{
    // The comma at index 3 lies between the quotes and is passed over, so the one at 6 is found. A
    // search for the quote itself still stops at the first one.
    EXPECT_EQ(Text("a\"b,c\",d").FindOutsideQuotes(',', 0), 6);
    EXPECT_EQ(Text("a\"b,c\",d").FindOutsideQuotes('"', 0), 1);
    // A miss gives the length of the text rather than -1, and so does a start beyond the end.
    EXPECT_EQ(Text("abc").FindOutsideQuotes(',', 0), 3);
    EXPECT_EQ(Text("a,b").FindOutsideQuotes(',', 99), 3);
    // 0x81 0x7C is one GBK character: its trail byte '|' is no delimiter.
    EXPECT_EQ(Text("\x81|x|").FindOutsideQuotes('|', 0), 3);
}

TEST(ScriptValue, AssignAndAppend)
{
    ScriptValue v(5, 3);
    v.AssignText("x");
    EXPECT_EQ(v.type(), ScriptType::Text);
    EXPECT_EQ(v.flag(), 3);
    v.AssignString("y");
    EXPECT_EQ(v.flag(), 0);
    v.AppendInt(-4);
    EXPECT_EQ(v.text(), "y-4");
    // The tag follows the piece appended last and does not describe the whole: "y-4" is no number,
    // yet it is tagged Integer.
    EXPECT_EQ(v.type(), ScriptType::Integer);
    v.AppendFloat(0.5);
    EXPECT_EQ(v.text(), "y-40.500000");
    v.AppendUInt(7u);
    EXPECT_EQ(v.type(), ScriptType::Unsigned);
    v.Append(ScriptValue(true, 8));
    EXPECT_EQ(v.text(), "y-40.5000007TRUE");
    EXPECT_EQ(v.flag(), 8);
    v.AppendText("!");
    EXPECT_EQ(v.type(), ScriptType::Text);
    ScriptValue w;
    w.Assign(v);
    EXPECT_EQ(w.text(), v.text());
    w.ResetType();
    EXPECT_EQ(w.type(), ScriptType::None);
    // Assign carried the flag 8 over from v, and ResetType clears the tag alone.
    EXPECT_EQ(w.flag(), 8);
}
