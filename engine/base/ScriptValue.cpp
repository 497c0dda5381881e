/*
 * Implements a script value as text plus a type tag and a flag byte. An arithmetic operator looks
 * at the left operand's tag, parses both texts into integers or reals, computes, and formats the
 * result back to text through IntegerValue or RealValue; other tags, None included, take the text
 * path. Equal and Less pick their comparison the same way. The append methods change the text and
 * then set the tag from what was appended, so tag and text can disagree until DetectType rereads
 * the text.
 */
#include "engine/base/ScriptValue.h"

#include "engine/base/EngineLog.h"
#include "engine/base/TextFunctions.h"
#include "platform/Gbk.h"

#include <charconv>
#include <climits>

namespace engine {

namespace {

// The longest result, "-9223372036854775808", takes 20 characters, so 24 bytes suffice and the
// error code needs no test. to_chars writes no terminator, hence the string is built from the end
// pointer.
std::string DecimalOf(long long v)
{
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, end);
}

// The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return.
// Written out so that no locale can change it.
bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// AssignText sets the tag to Text and keeps the flag, so SetType must follow it to put the wanted
// tag and flag in place.
ScriptValue MakeValue(std::string text, ScriptType type, std::uint8_t flag)
{
    ScriptValue v;
    v.AssignText(text);
    v.SetType(type, flag);
    return v;
}

// Takes a 64-bit result so that callers can compute without overflow before the cut: 2147483647 +
// 1 arrives as 2147483648 and is stored as "-2147483648".
ScriptValue IntegerValue(std::int64_t wide, std::uint8_t flag)
{
    // Integer arithmetic wraps in 32 bits.
    auto wrapped = static_cast<std::int32_t>(static_cast<std::uint32_t>(wide));
    return MakeValue(DecimalOf(wrapped), ScriptType::Integer, flag);
}

// The result is rounded to six decimals on its way to text, so a chain of operations carries that
// rounding along: 0.0000001 is stored as "0.000000".
ScriptValue RealValue(double d, std::uint8_t flag)
{
    return MakeValue(ScriptValue::FormatReal(d), ScriptType::Real, flag);
}

// The text operation behind Sub and Div: the part of l equal to r when r occurs in l.
ScriptValue TextSub(const ScriptValue& l, const ScriptValue& r)
{
    // "abc" with "b" gives "b" with flag 0; "abc" with "x" gives l back with its own tag and flag.
    // An empty r is found in any text and gives an empty text.
    if (l.text().find(r.text()) == std::string::npos)
        return l;
    return MakeValue(r.text(), ScriptType::Text, 0);
}

} // namespace

ScriptValue::ScriptValue(int v, std::uint8_t flag)
    : m_text(DecimalOf(v)), m_type(ScriptType::Integer), m_flag(flag)
{
}
ScriptValue::ScriptValue(bool b, std::uint8_t flag)
    : m_text(b ? "TRUE" : "FALSE"), m_type(ScriptType::Boolean), m_flag(flag)
{
}
ScriptValue::ScriptValue(double d, std::uint8_t flag)
    : m_text(FormatReal(d)), m_type(ScriptType::Real), m_flag(flag)
{
}
// Widening to long long keeps values above INT_MAX intact: 4294967295 is stored in full, though
// ToInt later saturates it to 2147483647.
ScriptValue::ScriptValue(unsigned u, std::uint8_t flag)
    : m_text(DecimalOf(u)), m_type(ScriptType::Unsigned), m_flag(flag)
{
}

ScriptValue& ScriptValue::MakeEmpty()
{
    m_text.clear();
    m_type = ScriptType::None;
    m_flag = 0;
    return *this;
}

void ScriptValue::SetType(ScriptType type, std::uint8_t flag)
{
    m_type = type;
    m_flag = flag;
}

// Leaves the flag alone. A sign counts only at position 0, so "-5" is Integer and "5-" is Text.
// Bytes from 0x80 up are negative as signed char and therefore end in Text.
void ScriptValue::DetectType()
{
    bool dot = false;
    for (std::size_t i = 0; i < m_text.size(); ++i) {
        auto c = static_cast<signed char>(m_text[i]);
        if (c >= '0' && c <= '9')
            continue;
        if (c == '.') {
            dot = true;
            continue;
        }
        if ((c == '+' || c == '-') && i == 0)
            continue;
        m_type = ScriptType::Text;
        return;
    }
    m_type = dot ? ScriptType::Real : ScriptType::Integer;
}

std::int32_t ScriptValue::ToInt() const
{
    return ParseInt(m_text);
}
double ScriptValue::ToFloat() const
{
    return ParseReal(m_text);
}

// The result is not limited to 0 and 1: "7" gives 7. The words are matched by exact case, so
// "true" goes to ToInt and gives 0.
std::int32_t ScriptValue::ToBool() const
{
    if (m_text == "TRUE")
        return 1;
    if (m_text == "FALSE")
        return 0;
    return ToInt();
}

char ScriptValue::CharAt(int pos) const
{
    if (pos < 0 || static_cast<std::size_t>(pos) >= m_text.size())
        return 0;
    return m_text[static_cast<std::size_t>(pos)];
}

// Quote state starts as outside at `start`, so callers must not start within a quoted part. In
// a,"b,c",d a search for a comma from 2 skips the one at 4 and returns 7. A negative start counts
// as 0.
int ScriptValue::FindOutsideQuotes(char c, int start) const
{
    int length = static_cast<int>(m_text.size());
    bool inside = false;
    for (int i = start < 0 ? 0 : start; i < length; ++i) {
        char b = m_text[static_cast<std::size_t>(i)];
        if (gbk::is_lead_byte(static_cast<unsigned char>(b))) {
            ++i; // a trail byte is never a delimiter
            continue;
        }
        // Tested before the quote toggles, so a search for '"' itself finds an opening quote.
        if (b == c && !inside)
            return i;
        if (b == '"')
            inside = !inside;
    }
    return length;
}

ScriptValue& ScriptValue::Assign(const ScriptValue& v)
{
    *this = v;
    return *this;
}

ScriptValue& ScriptValue::AssignString(std::string_view s)
{
    m_text.assign(s);
    m_type = ScriptType::Text;
    m_flag = 0;
    return *this;
}

ScriptValue& ScriptValue::AssignText(std::string_view s)
{
    m_text.assign(s);
    m_type = ScriptType::Text;
    return *this;
}

// The tag describes the appended part, not the joined text: "abc" with Integer "5" appended
// becomes "abc5" tagged Integer.
ScriptValue& ScriptValue::Append(const ScriptValue& v)
{
    m_text += v.m_text;
    m_type = v.m_type;
    m_flag = v.m_flag;
    return *this;
}

ScriptValue& ScriptValue::AppendText(std::string_view s)
{
    m_text.append(s);
    m_type = ScriptType::Text;
    return *this;
}

// Like the other typed appends, this keeps the flag; only Append replaces it.
ScriptValue& ScriptValue::AppendInt(int v)
{
    m_text += DecimalOf(v);
    m_type = ScriptType::Integer;
    return *this;
}

ScriptValue& ScriptValue::AppendFloat(double d)
{
    m_text += FormatReal(d);
    m_type = ScriptType::Real;
    return *this;
}

ScriptValue& ScriptValue::AppendUInt(unsigned u)
{
    m_text += DecimalOf(u);
    m_type = ScriptType::Unsigned;
    return *this;
}

bool ScriptValue::is_integer_kind() const
{
    return m_type == ScriptType::Integer || m_type == ScriptType::Boolean || m_type == ScriptType::Unsigned;
}

// Text "5" plus Integer "3" is "53", while Integer "5" plus Text "3" is 8. The flag comes from l
// for integers and texts but from r for reals; Sub and Mul choose it the same way on their numeric
// paths.
ScriptValue ScriptValue::Add(const ScriptValue& l, const ScriptValue& r)
{
    if (l.is_integer_kind())
        return IntegerValue(static_cast<std::int64_t>(l.ToInt()) + r.ToInt(), l.m_flag);
    if (l.m_type == ScriptType::Real)
        return RealValue(l.ToFloat() + r.ToFloat(), r.m_flag);
    return MakeValue(l.m_text + r.m_text, ScriptType::Text, l.m_flag);
}

ScriptValue ScriptValue::Sub(const ScriptValue& l, const ScriptValue& r)
{
    if (l.is_integer_kind())
        return IntegerValue(static_cast<std::int64_t>(l.ToInt()) - r.ToInt(), l.m_flag);
    if (l.m_type == ScriptType::Real)
        return RealValue(l.ToFloat() - r.ToFloat(), r.m_flag);
    return TextSub(l, r);
}

// The product of two 32-bit values fits 64 bits, so only IntegerValue wraps it: 65536 * 65536
// gives 0. Texts are joined, as in Add.
ScriptValue ScriptValue::Mul(const ScriptValue& l, const ScriptValue& r)
{
    if (l.is_integer_kind())
        return IntegerValue(static_cast<std::int64_t>(l.ToInt()) * r.ToInt(), l.m_flag);
    if (l.m_type == ScriptType::Real)
        return RealValue(l.ToFloat() * r.ToFloat(), r.m_flag);
    return Add(l, r);
}

ScriptValue ScriptValue::Div(const ScriptValue& l, const ScriptValue& r)
{
    if (l.is_integer_kind()) {
        std::int32_t a = l.ToInt();
        std::int32_t b = r.ToInt();
        // Both special cases must be caught before the division, because C++ leaves x / 0 and
        // INT_MIN / -1 undefined. Other quotients truncate toward zero: -7 / 2 is -3.
        if (b == 0) {
            WriteDailyLog("脚本错误: 整数除以零 (%d / 0)", a);
            return IntegerValue(0, l.m_flag);
        }
        if (a == INT_MIN && b == -1) {
            WriteDailyLog("脚本错误: 整数除法溢出 (%d / -1)", a);
            return IntegerValue(INT_MIN, l.m_flag);
        }
        return IntegerValue(a / b, l.m_flag);
    }
    if (l.m_type == ScriptType::Real)
        return RealValue(l.ToFloat() / r.ToFloat(), r.m_flag);
    return TextSub(l, r);
}

ScriptValue ScriptValue::Concat(std::string_view s, const ScriptValue& v)
{
    std::string text(s);
    text += v.m_text;
    return MakeValue(std::move(text), ScriptType::Text, 0);
}

// The order of operands matters: Integer "5" equals Text "05", but Text "05" does not equal
// Integer "5", since the texts differ.
bool ScriptValue::Equal(const ScriptValue& l, const ScriptValue& r)
{
    if (l.is_integer_kind())
        return l.ToInt() == r.ToInt();
    if (l.m_type == ScriptType::Real)
        return l.ToFloat() == r.ToFloat();
    return l.m_text == r.m_text;
}

// Integer "10" is not less than "9", but as texts "10" sorts before "9".
bool ScriptValue::Less(const ScriptValue& l, const ScriptValue& r)
{
    if (l.is_integer_kind())
        return l.ToInt() < r.ToInt();
    if (l.m_type == ScriptType::Real)
        return l.ToFloat() < r.ToFloat();
    // std::string compares as unsigned bytes, strcmp's order.
    return l.m_text < r.m_text;
}

// to_chars ignores the locale, so the decimal point stays a '.' that ParseReal and DetectType can
// read back. 1.5 becomes "1.500000".
std::string ScriptValue::FormatReal(double d)
{
    char buffer[400]; // wide enough for the largest double in fixed notation
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed, 6);
    if (ec != std::errc())
        return "0.000000";
    return std::string(buffer, end);
}

// from_chars accepts neither leading blanks nor a '+', so both are consumed here first. Text after
// the number is ignored: " +12.5abc" gives 12.5. Exponents are read too, so "1e3" gives 1000.
double ScriptValue::ParseReal(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // from_chars would accept a '-' of its own, so without this test "--5" would be read as 5.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        return 0.0; // one sign only
    double value = 0.0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (end == first || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return 0.0;
    return negative ? -value : value;
}

} // namespace engine
