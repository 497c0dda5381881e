#pragma once
// The readers and byte classes that the precompiler, the expression compiler and the executor
// share. They read GBK script text in place from a given position and never copy more than they
// return: a piece is a view into the text. Their byte limits are the limits of the language; a
// piece that exceeds one fails with the reader's message, whose %s is the text from the reader's
// start position to the end.
//
// Every scan for an ASCII delimiter steps over the trail byte of a double-byte character, so a
// trail byte such as '{', '}' or '|' never counts as one.

#include "engine/base/ScriptValue.h"
#include "platform/Gbk.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace script {

using engine::ScriptType;
using engine::ScriptValue;

// Reader limits, in bytes.
inline constexpr std::size_t kKeywordLimit = 16;
inline constexpr std::size_t kScriptNameLimit = 32;
inline constexpr std::size_t kPrefixLimit = 256;
inline constexpr std::size_t kSuffixLimit = 1024;
inline constexpr std::size_t kConditionLimit = 1024;

// A text value (tag 5).
ScriptValue TextValue(std::string_view text);

// Space, CR and LF; a tab is an ordinary byte.
inline bool IsScriptBlank(char c)
{
    return c == ' ' || c == '\r' || c == '\n';
}
// Zero, space, "(", ")", ",", ";", "=".
bool IsNameEnd(char c);
// "!", "%", "&", "*", "+", "-", "/", "<", "=", ">", "|".
bool IsOperatorChar(char c);
// The fifteen operators of 运算.
bool IsOperatorToken(std::string_view word);
// 并行, 整数, 小数, 句柄, 字符, 默认类型, 匹配完毕, "{", "}", 跳出.
bool IsStatementWord(std::string_view word);

// Whether i is at the end of the text or at a zero byte (which ends every text).
inline bool AtTextEnd(std::string_view text, std::size_t i)
{
    return i >= text.size() || text[i] == '\0';
}
// The first position at or after i that is not a blank.
inline std::size_t SkipBlanks(std::string_view text, std::size_t i)
{
    while (i < text.size() && IsScriptBlank(text[i]))
        ++i;
    return i;
}
// Bytes of the character that starts at i: 2 for a lead byte with a byte after it, else 1.
inline std::size_t CharLength(std::string_view text, std::size_t i)
{
    return gbk::is_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}
// The first `needle` at or after `from` that starts on a character boundary (from must be one).
std::size_t FindText(std::string_view text, std::string_view needle, std::size_t from);
// The first `c` at or after `from` outside double quotes (a quote toggles), or npos.
std::size_t FindOutsideQuotes(std::string_view text, char c, std::size_t from);

enum class ReadStatus
{
    Read,  // a piece was read (it may be empty, such as a name that ends at once)
    Empty, // nothing but blanks up to the end of the text
    Failed // over the limit, or the structure the reader needs is missing; see message
};

// What a reader answers: the piece (a view into the text), the bytes it used from its start
// position, and the message of a failure.
struct Piece
{
    std::string_view text;
    std::size_t used { 0 };
    ReadStatus status { ReadStatus::Empty };
    std::string message;

    bool read() const { return status == ReadStatus::Read; }
    bool failed() const { return status == ReadStatus::Failed; }
    // The piece as a script value: tag 5 when read, an empty value with tag 0 otherwise.
    ScriptValue value() const;
};

// After blanks, "{" or "}" alone, else the bytes up to a blank, "(", ";", "{" or the end, at most
// 16 bytes. Used: the blanks, the keyword and one following space or ";" (nothing after "{" and
// "}"). A keyword that reaches 16 bytes without its end is an empty piece that uses no bytes.
Piece ReadKeyword(std::string_view text, std::size_t pos);
// After blanks, the bytes up to a name end, at most 32; the ending byte is not used.
Piece ReadScriptName(std::string_view text, std::size_t pos);
// Skips up to and including the first "(", then the bytes up to the ")" that closes it (nested
// parentheses counted, quotes not considered), at most 1024. Used: everything through that ")".
// A missing "(" or ")" fails with an empty message.
Piece ReadCondition(std::string_view text, std::size_t pos);
// After blanks, the bytes up to "=", ";" or the end, trailing blanks dropped, at most 256. Used:
// through the ending "=" or ";".
Piece ReadPrefix(std::string_view text, std::size_t pos);
// After blanks, the bytes up to the first ";" outside double quotes or the end, trailing blanks
// outside quotes dropped, at most 1024. Used: through the ";".
Piece ReadSuffix(std::string_view text, std::size_t pos);

// The arguments of a call's parenthesised text: the commas at depth 0 outside quotes, plus one
// when the last argument holds a byte that is neither blank nor a name end.
int CountArguments(std::string_view text);
// In the text just after a "(": the index of the ")" that closes it (quoted parts skipped), or -1.
int FindClosingParen(std::string_view text);
// Whether a "-" after the byte at `index` is a sign: going back over blanks reaches the start, an
// operator byte, "(" or ",". `index` is npos for a "-" at the very start.
bool IsUnaryMinusPlace(std::string_view text, std::size_t index);
// Whether the statement holds, outside quotes and before its first ";" outside quotes, an "=" that
// neither follows ">", "<", "=" or "!" nor is followed by "=".
bool HasAssignment(std::string_view text);

} // namespace script
