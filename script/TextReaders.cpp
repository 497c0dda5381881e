/*
 * Cuts GBK script text into pieces and sorts its bytes and words into classes. A reader takes the
 * whole text and a start position, and its `used` tells the caller how far to move before the next
 * read. Results are views into the caller's text, so that text must outlive them. Nothing is
 * remembered between calls, and the scans move by CharLength, so a start position has to lie on a
 * character boundary.
 */
#include "script/TextReaders.h"

#include "platform/Gbk.h"
#include "script/MessageText.h"

namespace script {

namespace {

constexpr std::string_view kOperators[] = { "+",  "*",  "-",  "/",  "%", ">", "<", "==",
                                            ">=", "<=", "&&", "||", "&", "|", "!=" };
constexpr std::string_view kStatementWords[] = { "并行",     "整数",     "小数", "句柄", "字符",
                                                 "默认类型", "匹配完毕", "{",    "}",    "跳出" };

// The reader's message: the format with the rest of the text from the reader's start.
std::string Overlong(const char* format, std::string_view text, std::size_t pos)
{
    // substr throws when its position lies past the end, so such a position is clamped and gives
    // an empty rest.
    return FillMessage(format, { text.substr(pos < text.size() ? pos : text.size()) });
}

Piece Failure(std::string message)
{
    // `used` stays 0, so a caller that adds it after a failure remains where it was.
    Piece piece;
    piece.status = ReadStatus::Failed;
    piece.message = std::move(message);
    return piece;
}

Piece Success(std::string_view text, std::size_t start, std::size_t length, std::size_t used)
{
    Piece piece;
    piece.text = text.substr(start, length);
    piece.used = used;
    piece.status = ReadStatus::Read;
    return piece;
}

Piece Blank(std::size_t used)
{
    Piece piece;
    piece.used = used;
    return piece;
}

} // namespace

ScriptValue TextValue(std::string_view text)
{
    ScriptValue v;
    v.AssignText(text);
    return v;
}

bool IsNameEnd(char c)
{
    return c == '\0' || c == ' ' || c == '(' || c == ')' || c == ',' || c == ';' || c == '=';
}

bool IsOperatorChar(char c)
{
    switch (c) {
    case '!':
    case '%':
    case '&':
    case '*':
    case '+':
    case '-':
    case '/':
    case '<':
    case '=':
    case '>':
    case '|':
        return true;
    default:
        return false;
    }
}

bool IsOperatorToken(std::string_view word)
{
    // Whole words are compared: "=" and "!" alone are refused here, although IsOperatorChar
    // accepts both bytes.
    for (std::string_view op : kOperators)
        if (word == op)
            return true;
    return false;
}

bool IsStatementWord(std::string_view word)
{
    for (std::string_view w : kStatementWords)
        if (word == w)
            return true;
    return false;
}

std::size_t FindText(std::string_view text, std::string_view needle, std::size_t from)
{
    if (needle.empty())
        return from <= text.size() ? from : std::string_view::npos;
    for (std::size_t i = from; i + needle.size() <= text.size(); i += CharLength(text, i))
        if (text.compare(i, needle.size(), needle) == 0)
            return i;
    return std::string_view::npos;
}

std::size_t FindOutsideQuotes(std::string_view text, char c, std::size_t from)
{
    // The quote state starts afresh at `from`, so `from` must lie outside a quoted part; inside
    // one, quoted and unquoted would be swapped.
    bool quoted = false;
    for (std::size_t i = from; i < text.size(); i += CharLength(text, i)) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == c && !quoted)
            return i;
    }
    return std::string_view::npos;
}

ScriptValue Piece::value() const
{
    return read() ? TextValue(text) : ScriptValue();
}

Piece ReadKeyword(std::string_view text, std::size_t pos)
{
    std::size_t i = SkipBlanks(text, pos);
    if (AtTextEnd(text, i))
        return Blank(i - pos);
    if (text[i] == '{' || text[i] == '}')
        return Success(text, i, 1, i + 1 - pos);
    const std::size_t start = i;
    while (i < text.size()) {
        const char c = text[i];
        // "}" is not an end here: "a}" is read as one keyword, while "a{" stops before the brace.
        if (IsScriptBlank(c) || c == '(' || c == ';' || c == '{' || c == '\0')
            break;
        const std::size_t step = CharLength(text, i);
        // Exactly 16 bytes still pass. The whole character is counted, so a double-byte one that
        // would straddle the limit is refused, not split.
        if (i - start + step > kKeywordLimit)
            return Piece {}; // too long: an empty keyword that uses nothing
        i += step;
    }
    if (i == start)
        return Success(text, start, 0, start - pos); // at ";" or "(": nothing of it is used
    std::size_t used = i - pos;
    // "整数 a" read from 0 gives 4 bytes of keyword and a `used` of 5. A line break, "(" or "{" is
    // left for the next reader.
    if (i < text.size() && (text[i] == ' ' || text[i] == ';'))
        ++used;
    return Success(text, start, i - start, used);
}

Piece ReadScriptName(std::string_view text, std::size_t pos)
{
    std::size_t i = SkipBlanks(text, pos);
    // A zero byte does not count as blank here: it is a name end, so it gives an empty piece with
    // status Read.
    if (i >= text.size())
        return Blank(i - pos);
    const std::size_t start = i;
    while (i < text.size() && !IsNameEnd(text[i])) {
        const std::size_t step = CharLength(text, i);
        if (i - start + step > kScriptNameLimit)
            return Failure(Overlong("函数名超长:%s", text, pos));
        i += step;
    }
    return Success(text, start, i - start, i - pos);
}

Piece ReadCondition(std::string_view text, std::size_t pos)
{
    const std::size_t open = FindText(text, "(", pos);
    if (open == std::string_view::npos)
        return Failure(std::string());
    const std::size_t start = open + 1;
    // The "(" already found counts as the first level. "if((a)>1)" from 0 starts at 3, rises to 2,
    // and reaches 0 at index 8: the piece is "(a)>1" and `used` is 9.
    int depth = 1;
    for (std::size_t i = start; i < text.size(); i += CharLength(text, i)) {
        const char c = text[i];
        if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            return Success(text, start, i - start, i + 1 - pos);
        }
        // Tested after the closing ")" has had its chance to return, so a condition of exactly
        // 1024 bytes passes.
        if (i + CharLength(text, i) - start > kConditionLimit)
            return Failure(Overlong("条件超长:%s", text, pos));
    }
    return Failure(std::string());
}

Piece ReadPrefix(std::string_view text, std::size_t pos)
{
    std::size_t i = SkipBlanks(text, pos);
    if (AtTextEnd(text, i))
        return Blank(i - pos);
    const std::size_t start = i;
    // Blanks move `i` but not `end`, so inner blanks are kept and trailing ones dropped: "ab = 1"
    // gives "ab" with a `used` of 4.
    std::size_t end = i; // past the last byte that is not a blank
    while (!AtTextEnd(text, i) && text[i] != '=' && text[i] != ';') {
        if (IsScriptBlank(text[i])) {
            ++i;
            continue;
        }
        const std::size_t step = CharLength(text, i);
        // Inner blanks count towards the limit, because the distance is measured from `start`;
        // trailing ones alone never cause a failure.
        if (i + step - start > kPrefixLimit)
            return Failure(Overlong("前缀超长:%s", text, pos));
        i += step;
        end = i;
    }
    const std::size_t used = (i < text.size() && (text[i] == '=' || text[i] == ';')) ? i + 1 - pos : i - pos;
    return Success(text, start, end - start, used);
}

Piece ReadSuffix(std::string_view text, std::size_t pos)
{
    std::size_t i = SkipBlanks(text, pos);
    if (AtTextEnd(text, i))
        return Blank(i - pos);
    const std::size_t start = i;
    std::size_t end = i;
    bool quoted = false;
    while (!AtTextEnd(text, i) && (quoted || text[i] != ';')) {
        // Blanks inside quotes take the path below, which moves `end`, so a quoted text keeps its
        // own trailing blanks.
        if (!quoted && IsScriptBlank(text[i])) {
            ++i;
            continue;
        }
        // A quote that is never closed makes the piece run to the end of the text, through any ";"
        // on the way.
        if (text[i] == '"')
            quoted = !quoted;
        const std::size_t step = CharLength(text, i);
        if (i + step - start > kSuffixLimit)
            return Failure(Overlong("后缀超长:%s", text, pos));
        i += step;
        end = i;
    }
    const std::size_t used = (i < text.size() && text[i] == ';') ? i + 1 - pos : i - pos;
    return Success(text, start, end - start, used);
}

int CountArguments(std::string_view text)
{
    int commas = 0;
    int depth = 0;
    bool quoted = false;
    bool filled = false;
    // `a,"b,c",f(1,2)` gives 3: two commas count, the quoted one and the one at depth 1 do not,
    // and the "f" fills the last argument. A trailing comma adds no further argument, so "a,"
    // gives 1.
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) {
        const char c = text[i];
        if (c == '"') {
            quoted = !quoted;
            // A quoted text is an argument even when it is empty, so the quote itself fills it.
            if (depth <= 0)
                filled = true;
            continue;
        }
        if (quoted)
            continue;
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        if (depth > 0)
            continue;
        if (c == ',') {
            ++commas;
            filled = false;
        } else if (!IsScriptBlank(c) && !IsNameEnd(c)) {
            filled = true;
        }
    }
    return commas + (filled ? 1 : 0);
}

int FindClosingParen(std::string_view text)
{
    // The text starts behind its "(", so one level is already open: "a,(b))" gives 5. Unlike in
    // ReadCondition, a parenthesis in quotes does not count.
    int depth = 1;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) {
        const char c = text[i];
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return static_cast<int>(i);
    }
    return -1;
}

bool IsUnaryMinusPlace(std::string_view text, std::size_t index)
{
    // Walk forward so that the trail byte of a character is never taken for an operator.
    if (index == std::string_view::npos)
        return true;
    char last = 0; // the last single-byte character that is not blank, 0 for none
    bool seen = false;
    for (std::size_t i = 0; i <= index && i < text.size(); i += CharLength(text, i)) {
        if (IsScriptBlank(text[i]))
            continue;
        seen = true;
        // A double-byte character is recorded as a plain letter, so a "-" after it is a
        // subtraction.
        last = CharLength(text, i) == 1 ? text[i] : 'A';
    }
    // ")" is missing on purpose from this test: in "(a)-b" the "-" subtracts.
    return !seen || IsOperatorChar(last) || last == '(' || last == ',';
}

bool HasAssignment(std::string_view text)
{
    bool quoted = false;
    char previous = 0;
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) {
        const char c = text[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            if (c == ';')
                return false;
            if (c == '=') {
                const bool after_compare =
                    previous == '>' || previous == '<' || previous == '=' || previous == '!';
                // Both bytes of "==" are passed over, the first by this test and the second by
                // `previous`. In "a>=b=c" only the "=" after "b" is an assignment.
                const bool before_equal = i + 1 < text.size() && text[i + 1] == '=';
                if (!after_compare && !before_equal)
                    return true;
            }
        }
        // Blanks are recorded too, so only a directly adjacent ">", "<", "=" or "!" joins up with
        // the "=".
        previous = CharLength(text, i) == 1 ? c : 'A';
    }
    return false;
}

} // namespace script
