// The executor: one statement of the flat statement form per Step. Blocks, loops and conditions
// work on the text itself: a false condition skips forward over braces, a loop's closing brace
// jumps back to the position its marker remembered on the block stack.

#include "script/MessageText.h"
#include "script/ResultCodes.h"
#include "script/Script.h"
#include "script/TextReaders.h"

#include <algorithm>
#include <climits>
#include <string>

namespace script {

namespace {

// Closes a 匹配 section for the search in DoMatch. It is also a keyword mapped to Nothing, so a
// branch that runs down to it simply goes on.
constexpr std::string_view kMatchEnd = "匹配完毕";
// The longest text an operation may make: texts only grow by joining two operands.
constexpr std::size_t kMaxValueBytes = std::size_t { 1 } << 20;
// The trailing space belongs to the search text: DoMatch finds a label only when one plain space
// separates the word from its name.
constexpr std::string_view kLabelWord = "标记 ";
constexpr std::string_view kForBegin = "%ForBeGin%";

ScriptValue TruthValue(bool b)
{
    return ScriptValue(b, std::uint8_t { 0 });
}

// INT_MIN % -1 overflows in C++ and can trap, so that pair gets its mathematical result, 0. b must
// not be zero; DoOperate tests that before the call.
std::int32_t Remainder(std::int32_t a, std::int32_t b)
{
    return (a == INT_MIN && b == -1) ? 0 : a % b;
}

// ScanBraces compares against these two words, and KeywordTable spells them again as literals;
// both spellings must stay the same or skipping and execution would disagree about where a loop
// starts.
constexpr std::string_view kWhileStart = "%WhileStart%";
constexpr std::string_view kForStart = "%ForStart%";

// Calls on_brace with every "{" and "}" outside double quotes from `from` on until it answers
// true; that brace's position, or npos at the end of the text. A loop marker counts as the "{"
// of its body, which the precompiler drops, so that a loop inside a scanned block balances.
template <typename OnBrace> std::size_t ScanBraces(std::string_view text, std::size_t from, OnBrace on_brace)
{
    // The scan takes `from` to lie outside a quoted text; starting inside one would swap quoted
    // and unquoted parts for the rest of the scan.
    bool quoted = false;
    // Advancing by whole characters keeps a later byte of a multi-byte character from being tested
    // as a brace or a quote.
    for (std::size_t i = from; i < text.size(); i += CharLength(text, i)) {
        const char c = text[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == '{' || c == '}') {
            if (on_brace(c))
                return i;
        } else if (c == '%' && (text.compare(i, kWhileStart.size(), kWhileStart) == 0 ||
                                text.compare(i, kForStart.size(), kForStart) == 0)) {
            // One loop counts once: after the "%" the scan moves on through the marker's letters,
            // which hold no brace, and %ForBeGin% and %ForIF% are not compared here.
            if (on_brace('{'))
                return i;
        }
    }
    return std::string_view::npos;
}

bool IsIntegerKind(ScriptType t)
{
    return t == ScriptType::Integer || t == ScriptType::Boolean || t == ScriptType::Unsigned;
}

} // namespace

// What a keyword means to Execute. Several words may share one value, such as 如果 and 或者, and
// Nothing stands for words that only mark a place in the text.
enum class Script::Statement : std::uint8_t
{
    Unknown,
    Variable,
    Global,
    Bind,
    Push,
    Call,
    Jump,
    Label,
    Operate,
    Header,
    End,
    Version,
    Match,
    If,
    Else,
    WhileStart,
    While,
    ForStart,
    Nothing,
    ForIf,
    OpenBlock,
    CloseBlock,
    Break,
    Parallel,
    TypeDefault, // the five type words in their order
    TypeInteger,
    TypeHandle,
    TypeReal,
    TypeText,
};

namespace {

// A slot of KeywordTable. An empty word marks a free slot, so no keyword may be empty; the views
// point at string literals and stay valid for the whole run.
struct KeywordEntry
{
    std::string_view word;
    Script::Statement statement;
};

// FNV-1a over a keyword's bytes.
constexpr std::uint32_t KeywordHash(std::string_view word)
{
    std::uint32_t h = 2166136261u;
    // The cast keeps bytes from 0x80 up, which the Chinese keywords consist of, from being
    // sign-extended where char is signed; the hash is then the same on every platform.
    for (char c : word)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

// The keywords in an open-addressed table: one hash and, for a hit, one comparison per statement.
class KeywordTable
{
public:
    // Must stay larger than the number of keywords: both probe loops stop only at a free slot or a
    // match, and a full table would make Find run forever on an unknown word.
    static constexpr std::size_t kSlots = 128;

    KeywordTable()
    {
        using S = Script::Statement;
        const KeywordEntry entries[] = {
            { "变量", S::Variable },
            { "全局变量", S::Global },
            { "传入", S::Bind },
            { "传出", S::Push },
            { "函数", S::Call },
            { "跳转", S::Jump },
            { "标记", S::Label },
            { "运算", S::Operate },
            { "脚本开始", S::Header },
            { "脚本结束", S::End },
            { "返回", S::End },
            { "解释器", S::Version },
            { "匹配", S::Match },
            { "如果", S::If },
            { "或者", S::If },
            { "否则", S::Else },
            { "%WhileStart%", S::WhileStart },
            { "当", S::While },
            { "%ForStart%", S::ForStart },
            { "%ForBeGin%", S::Nothing },
            { "%ForIF%", S::ForIf },
            { "{", S::OpenBlock },
            { "}", S::CloseBlock },
            { "跳出", S::Break },
            { "并行", S::Parallel },
            { "默认类型", S::TypeDefault },
            { "整数", S::TypeInteger },
            { "句柄", S::TypeHandle },
            { "小数", S::TypeReal },
            { "字符", S::TypeText },
            { "匹配完毕", S::Nothing },
        };
        for (const KeywordEntry& e : entries) {
            std::size_t slot = KeywordHash(e.word) % kSlots;
            // Linear probing with wrap-around: a word whose hash gives slot 127 goes to slot 0
            // when 127 is taken. Find walks in the same order.
            while (!m_slots[slot].word.empty())
                slot = (slot + 1) % kSlots;
            m_slots[slot] = e;
        }
    }

    Script::Statement Find(std::string_view word) const
    {
        for (std::size_t slot = KeywordHash(word) % kSlots;; slot = (slot + 1) % kSlots) {
            const KeywordEntry& e = m_slots[slot];
            // Entries are never removed, so a free slot on the probe path proves that the word is
            // not in the table.
            if (e.word.empty())
                return Script::Statement::Unknown;
            if (e.word == word)
                return e.statement;
        }
    }

private:
    // The empty braces make every word empty, which the constructor relies on when it looks for
    // free slots.
    KeywordEntry m_slots[kSlots] {};
};

} // namespace

Script::Statement Script::FindStatement(std::string_view keyword)
{
    // Built on the first call and only read afterwards, so all scripts share one table.
    static const KeywordTable table;
    return table.Find(keyword);
}

// Runs the handler of a statement whose keyword Step has already consumed, so each handler starts
// reading at m_pos directly behind the word. The handler's code goes back to Step's caller
// unchanged.
int Script::Execute(Statement statement)
{
    switch (statement) {
    case Statement::Variable:
        return DefineVariable(false);
    case Statement::Global:
        return DefineVariable(true);
    case Statement::Bind:
        return DoBind();
    case Statement::Push:
        return DoPush();
    case Statement::Call:
        return DoCall();
    case Statement::Jump:
        return DoJump();
    case Statement::Label:
        return DoLabel();
    case Statement::Operate:
        return DoOperate();
    case Statement::Header:
        return DoHeader();
    case Statement::End:
        return DoEnd();
    case Statement::Version:
        return DoVersion();
    case Statement::Match:
        return DoMatch();
    case Statement::If:
        return DoIf();
    case Statement::Else:
        return DoElse();
    case Statement::WhileStart:
        return DoWhileStart();
    case Statement::While:
        return DoWhile();
    case Statement::ForStart:
        return DoForStart();
    case Statement::ForIf:
        return DoForIf();
    case Statement::OpenBlock:
        return DoOpenBlock();
    case Statement::CloseBlock:
        return DoCloseBlock();
    case Statement::Break:
        return DoBreak();
    case Statement::Parallel:
        return DoParallel();
    case Statement::TypeDefault:
    case Statement::TypeInteger:
    case Statement::TypeHandle:
    case Statement::TypeReal:
    case Statement::TypeText:
        // Turns the enumerator into a type number by its distance from TypeDefault: 默认类型 gives 0,
        // 整数 gives 1, 字符 gives 4. The five enumerators must therefore stay adjacent and in order,
        // matching the constants tested in TypedOperand.
        m_type_word = static_cast<int>(statement) - static_cast<int>(Statement::TypeDefault);
        return result::kNext;
    case Statement::Nothing:
        return result::kNext;
    case Statement::Unknown:
        break;
    }
    return result::kError;
}

// Runs at most one statement and returns its code. The end of the text is tested first, so a
// position at or past it ends the script whatever m_result held.
int Script::Step()
{
    const std::string_view text = Source();
    if (m_pos >= text.size()) {
        m_result = result::kEnded;
        return result::kEnded;
    }
    // Both states hold: further calls return the same code and run nothing until m_result is
    // changed from outside this method.
    if (m_result == result::kStopped || m_result == result::kEnded)
        return m_result;
    // This also clears the pending call that DoCall left, so the caller has to deal with the call
    // before it steps again.
    m_result = result::kNext;
    Piece keyword = ReadKeyword(text, m_pos);
    if (keyword.text.empty()) {
        // At ";", "(", a zero byte or an overlong word: step over one character.
        const std::size_t at = m_pos + keyword.used;
        m_pos = at < text.size() ? at + CharLength(text, at) : text.size();
        return result::kNext;
    }
    // Moving on before the dispatch matters to the loop markers and labels, which store m_pos as
    // the place to come back to.
    m_pos += keyword.used;
    const Statement statement = FindStatement(keyword.text);
    if (statement == Statement::Unknown)
        return Fail(FillMessage("脚本调用了一个无法识别的符号:%s!", { keyword.text }));
    return Execute(statement);
}

// Runs a reader at m_pos and moves past what it used. On failure the reader's message becomes the
// script's error and m_pos stays where it was, so handlers can return kError at once. A piece that
// is merely absent, not failed, counts as success.
bool Script::Take(Piece (*reader)(std::string_view, std::size_t), Piece& piece)
{
    piece = reader(Source(), m_pos);
    if (piece.failed()) {
        m_error.AssignString(piece.message);
        return false;
    }
    m_pos += piece.used;
    return true;
}

// Returns kError so that a handler can write `return Fail(...)`. Neither m_pos nor m_result is
// changed.
int Script::Fail(std::string message)
{
    m_error.AssignString(message);
    return result::kError;
}

std::string_view Script::Rest() const
{
    const std::string_view text = Source();
    // substr throws when its start lies beyond the end, so a position at or past the end gives an
    // empty text instead.
    return m_pos < text.size() ? text.substr(m_pos) : std::string_view();
}

// Ends a statement whose remaining text is not needed. A ";" inside quotes does not count, and
// without any ";" the position becomes the end of the text, so the next Step reports the end.
void Script::MovePastSemicolon(std::size_t from)
{
    const std::string_view text = Source();
    const std::size_t semicolon = FindOutsideQuotes(text, ';', from);
    m_pos = semicolon == std::string_view::npos ? text.size() : semicolon + 1;
}

// 变量 and 全局变量: the name up to "=" or ";", then the text up to the next ";" (without "=",
// the next statement is the text), kept unevaluated.
int Script::DefineVariable(bool global)
{
    Piece prefix;
    if (!Take(ReadPrefix, prefix))
        return result::kError;
    Piece suffix;
    if (!Take(ReadSuffix, suffix))
        return result::kError;
    ScriptValue value;
    // Stored as text, so 1+2 stays the three characters "1+2"; a type is chosen only when
    // TypedOperand prepares the value for an operation.
    value.AssignString(suffix.text);
    if (!global) {
        SetLocal(prefix.text, value);
        return result::kNext;
    }
    // A global may be defined once only. A script that has no table of globals fails here with the
    // same message.
    if (!m_globals || m_globals->find(prefix.text) != m_globals->end())
        return Fail(FillMessage("脚本%s全局变量%s重复定义!", { m_name.text(), prefix.text }));
    m_globals->emplace(std::string(prefix.text), std::move(value));
    return result::kNext;
}

// Binds parameter k to the k-th name of a list that ends at ")" or ";"; used by 传入 and by the
// header, whose list starts at its "(".
int Script::BindNames(std::size_t from)
{
    const std::string_view text = Source();
    std::size_t i = SkipBlanks(text, from);
    if (i < text.size() && text[i] == '(')
        ++i;
    // k counts names, not characters: for "(a, b)" parameter 0 goes to a and parameter 1 to b. A
    // comma directly before the closing ")" is accepted, because the next round ends at the ")"
    // before it looks for a name.
    for (int k = 0;; ++k) {
        i = SkipBlanks(text, i);
        if (AtTextEnd(text, i) || text[i] == ')' || text[i] == ';')
            break;
        const std::size_t start = i;
        while (!AtTextEnd(text, i) && !IsNameEnd(text[i]))
            i += CharLength(text, i);
        // Reached when a separator stands where a name should be, as in "(a,,b)". Without this
        // check the second parameter would be bound to an empty name.
        if (i == start)
            return Fail("传入：接受参数名不能为空!");
        if (!GetParamValue(k, text.substr(start, i - start)))
            return result::kError;
        while (!AtTextEnd(text, i) && text[i] != ',' && text[i] != ')' && text[i] != ';')
            i += CharLength(text, i);
        if (i >= text.size() || text[i] != ',')
            break;
        ++i;
    }
    // m_pos moves only once the whole list is bound; after an error it still points at the start
    // of the list.
    MovePastSemicolon(i);
    return result::kNext;
}

int Script::DoBind()
{
    return BindNames(m_pos);
}

int Script::DoPush()
{
    const std::string_view text = Source();
    // Each 传出 replaces the parameter list, so values left by an earlier operation do not mix with
    // the new ones.
    ClearParams();
    std::size_t i = m_pos;
    for (;;) {
        i = SkipBlanks(text, i);
        const std::size_t start = i;
        bool quoted = false;
        while (!AtTextEnd(text, i)) {
            const char c = text[i];
            if (c == '"')
                quoted = !quoted;
            else if (!quoted && IsNameEnd(c))
                break;
            i += CharLength(text, i);
        }
        const std::string_view item = text.substr(start, i - start);
        // Further words up to the next "," are ignored.
        while (!AtTextEnd(text, i) && (quoted || (text[i] != ',' && text[i] != ';'))) {
            if (text[i] == '"')
                quoted = !quoted;
            i += CharLength(text, i);
        }
        const bool comma = i < text.size() && text[i] == ',';
        // An empty place counts only when a comma follows: "1,,2" passes three parameters with an
        // empty value in the middle, while "1," passes one and a bare ";" none.
        if (!item.empty())
            PushValueOf(item);
        else if (comma)
            PushParam(ScriptValue());
        if (!comma)
            break;
        ++i;
    }
    m_pos = (i < text.size() && text[i] == ';') ? i + 1 : i;
    return result::kNext;
}

// Only prepares the call: the name goes to m_call_name, the arguments are those the last 传出 left
// in m_params, and kCallPending hands control to the caller. m_pos is already past the name, so
// the next Step goes on behind the call.
int Script::DoCall()
{
    Piece name;
    if (!Take(ReadPrefix, name))
        return result::kError;
    // "@f" calls the function whose name is the value of the variable f; without the "@" the word
    // itself is the name.
    if (!name.text.empty() && name.text.front() == '@') {
        m_call_name = LookupVariable(name.text.substr(1));
    } else {
        m_call_name.AssignString(name.text);
    }
    m_result = result::kCallPending;
    return result::kCallPending;
}

int Script::DoJump()
{
    const std::string_view text = Source();
    Piece label;
    if (!Take(ReadPrefix, label))
        return result::kError;
    // Labels are ordinary locals holding a text position, as stored by DoLabel. If no such local
    // exists, the jump does nothing and the next statement runs.
    const ScriptValue* target = FindLocal(label.text);
    if (!target)
        return result::kNext;
    const std::int64_t position = target->ToInt();
    // A local can hold any number, so the target is checked before use. The text's length itself
    // is allowed and makes the next Step report the end.
    if (position < 0 || position > static_cast<std::int64_t>(text.size()))
        return Fail(FillMessage("跳转位置越界:%s", { label.text }));
    // All open blocks are forgotten, since the target may lie outside them. A "}" met after the
    // jump needs a block that was opened after it, or DoCloseBlock fails.
    m_depth = 0;
    m_pos = static_cast<std::size_t>(position);
    return result::kNext;
}

int Script::DoLabel()
{
    Piece label;
    if (!Take(ReadPrefix, label))
        return result::kError;
    // The position behind the label's name is stored, so a jump does not run the label again. A
    // label shares the names of the locals and replaces a variable of the same name.
    SetLocal(label.text, ScriptValue(static_cast<unsigned>(m_pos), std::uint8_t { 0 }));
    return result::kNext;
}

ScriptValue Script::TypedOperand(const ScriptValue& v) const
{
    // Works on a copy, leaving the parameter as it was. A type word forces the type and stays in
    // force for later operations; otherwise the type is detected from the value.
    ScriptValue typed = v;
    switch (m_type_word) {
    case kIntegerType:
        typed.SetType(ScriptType::Integer, v.flag());
        break;
    case kHandleType:
        typed.SetType(ScriptType::Unsigned, v.flag());
        break;
    case kRealType:
        typed.SetType(ScriptType::Real, v.flag());
        break;
    case kTextType:
        typed.SetType(ScriptType::Text, v.flag());
        break;
    default:
        typed.DetectType();
        break;
    }
    return typed;
}

// Takes the first two parameters as operands and leaves the result as the only parameter, ready
// for 传入. With 7 and 2 passed, "运算 %" leaves 1.
int Script::DoOperate()
{
    if (ParamCount() < 2)
        return Fail(FillMessage("运算传入参数不能小于2,%s", { Rest() }));
    Piece op;
    if (!Take(ReadSuffix, op))
        return result::kError;
    // Both operands are copied before ClearParams drops the list they come from.
    const ScriptValue l = TypedOperand(m_params[0]);
    const ScriptValue r = TypedOperand(m_params[1]);
    // The limit holds for every operator, not only for joining: two texts of 600000 bytes exceed
    // 1048576 together and are refused even for "==".
    if (l.text().size() + r.text().size() > kMaxValueBytes)
        return Fail("运算结果超长!");
    ClearParams();
    const std::string_view o = op.text;
    ScriptValue out;
    if (o == "+") {
        out = ScriptValue::Add(l, r);
    } else if (o == "-") {
        out = ScriptValue::Sub(l, r);
    } else if (o == "*") {
        out = ScriptValue::Mul(l, r);
    } else if (o == "/") {
        if (IsIntegerKind(l.type()) && r.ToInt() == 0)
            return Fail("运算错误,除数不能为零!");
        out = ScriptValue::Div(l, r);
    } else if (o == "%") {
        if (r.ToInt() == 0)
            return Fail("运算错误,除数不能为零!");
        out = ScriptValue(static_cast<int>(Remainder(l.ToInt(), r.ToInt())), std::uint8_t { 0 });
    } else if (o == ">") {
        out = TruthValue(l.ToInt() > r.ToInt());
    } else if (o == ">=") {
        out = TruthValue(ScriptValue::GreaterEqual(l, r));
    } else if (o == "<") {
        out = TruthValue(ScriptValue::Less(l, r));
    } else if (o == "==") {
        out = TruthValue(ScriptValue::Equal(l, r));
    } else if (o == "!=") {
        out = TruthValue(ScriptValue::NotEqual(l, r));
    } else if (o == "<=") {
        out = TruthValue(ScriptValue::Less(l, r) || ScriptValue::Equal(l, r));
    } else if (o == "&&") {
        // Both operands were worked out by earlier statements, so a script's && and || do not
        // spare the evaluation of the right side.
        out = TruthValue(l.ToBool() != 0 && r.ToBool() != 0);
    } else if (o == "||") {
        out = TruthValue(l.ToBool() != 0 || r.ToBool() != 0);
    } else if (o == "&") {
        // The bits are combined as signed integers and then stored unsigned, so -1 & -1 gives
        // 4294967295.
        out = ScriptValue(static_cast<unsigned>(l.ToInt() & r.ToInt()), std::uint8_t { 0 });
    } else if (o == "|") {
        out = ScriptValue(static_cast<unsigned>(l.ToInt() | r.ToInt()), std::uint8_t { 0 });
    } else {
        return Fail(FillMessage("无法匹配的运算操作符%s!", { o }));
    }
    m_params.push_back(std::move(out));
    return result::kNext;
}

int Script::DoHeader()
{
    Piece name = ReadScriptName(Source(), m_pos);
    if (!name.read())
        return Fail("脚本名为空!");
    m_name = name.value();
    m_pos += name.used;
    return BindNames(m_pos);
}

int Script::DoEnd()
{
    // The caller learns of the end from the returned code alone, because m_result and the position
    // are both reset here.
    m_result = 0;
    m_pos = 0;
    return result::kEnded;
}

int Script::DoVersion()
{
    Piece version;
    if (!Take(ReadPrefix, version))
        return result::kError;
    const double v = ScriptValue::ParseReal(version.text);
    // The newest accepted script version is 1.0: a script asking for 1.1 is refused, and m_version
    // keeps its former value.
    if (v > 1.0)
        return Fail("脚本版本号过高,请换用更高级的脚本解释器!");
    m_version = v;
    return result::kNext;
}

int Script::DoMatch()
{
    const std::string_view text = Source();
    Piece name = ReadPrefix(text, m_pos);
    if (!name.read() || name.text.empty())
        return Fail("匹配语句不能匹配空.");
    m_pos += name.used;
    const ScriptValue selector = LookupVariable(name.text);
    // An undefined or empty selector must stop here, or the search text would be the bare label
    // word and match the first label of any name.
    if (selector.type() == ScriptType::None)
        return Fail("匹配语句不能匹配空.");
    const std::size_t end = FindText(text, kMatchEnd, m_pos);
    if (end == std::string_view::npos)
        return Fail("匹配错误，没有正确的结束语.");
    std::string label(kLabelWord);
    // A selector of 1 searches for "标记 1", which is also the beginning of "标记 10"; the shorter
    // label therefore has to stand first in the section.
    label += selector.text();
    // A plain search: the first label that begins with these bytes wins.
    const std::size_t found = FindText(text, label, m_pos);
    // A label found behind the closing word belongs to other code and counts as no match;
    // execution then resumes behind 匹配完毕 and the one character after it. A hit resumes behind the
    // label's ";", and running on into the next label does not end the branch.
    if (found != std::string_view::npos && found <= end + kMatchEnd.size())
        MovePastSemicolon(found);
    else
        m_pos = std::min(end + kMatchEnd.size() + 1, text.size());
    return result::kNext;
}

// The value of a condition variable; false skips the block or leaves the loop.
int Script::Condition(const char* message, bool loop)
{
    Piece name;
    if (!Take(ReadPrefix, name))
        return result::kError;
    // When true, the next statement runs. For 如果 that is the "{" which opens the block; for a loop
    // it is already the body, because the marker has pushed the loop's block.
    if (LookupVariable(name.text).ToBool() != 0)
        return result::kNext;
    return loop ? SkipLoop(message) : SkipBlock(message);
}

int Script::DoIf()
{
    return Condition("条件句括号匹配错误!%s", false);
}

int Script::DoElse()
{
    if (m_params.empty())
        return Fail(FillMessage("Else语法错误，缺乏前置条件%s", { Rest() }));
    // DoCloseBlock leaves a single "TRUE" when a plain block ends, so 否则 behind a block that ran
    // is skipped. SkipBlock leaves the parameters alone, so after a skipped block the value comes
    // from the condition's own code.
    if (PopParam().ToBool() != 0)
        return SkipBlock("条件句Else括号匹配错误!%s");
    return result::kNext;
}

// The "}" that ends the block the scan is in when it starts at `depth` (quotes skipped), or npos.
std::size_t Script::FindBlockEnd(int depth) const
{
    // `depth` is the number of blocks open at m_pos. Starting at 0, the first "{" makes it 1 and
    // its partner ends the scan; starting at 1, the text "a{b}}" goes 2, 1 and ends at the last
    // brace.
    return ScanBraces(Source(), m_pos, [&](char brace) {
        if (brace == '{') {
            ++depth;
            return false;
        }
        return depth-- == 1;
    });
}

int Script::SkipBlock(const char* message)
{
    // Depth 0, because the block's "{" still lies ahead. It was never pushed, so m_depth stays as
    // it is.
    const std::size_t close = FindBlockEnd(0);
    if (close == std::string_view::npos)
        return Fail(FillMessage(message, { "" }));
    MovePastSemicolon(close);
    return result::kNext;
}

int Script::SkipLoop(const char* message)
{
    // Depth 1, because the loop marker stood for the "{" and the scan already starts inside the
    // loop. Its entry was pushed by the marker and is removed below.
    const std::size_t close = FindBlockEnd(1);
    if (close == std::string_view::npos)
        return Fail(FillMessage(message, { "" }));
    MovePastSemicolon(close);
    if (m_depth > 0)
        --m_depth;
    return result::kNext;
}

int Script::DoWhileStart()
{
    // The position behind the marker is never 0, which is what tells a loop from a plain block on
    // the stack. The closing brace returns here, so the condition is worked out anew for each
    // pass.
    return PushBlock(static_cast<std::int32_t>(m_pos)) ? result::kNext : result::kError;
}

int Script::DoWhile()
{
    return Condition("While条件句括号匹配错误!%s", true);
}

int Script::DoForStart()
{
    if (!PushBlock(static_cast<std::int32_t>(m_pos)))
        return result::kError;
    // The step follows the marker: the first pass starts at the condition.
    const std::size_t begin = FindText(Source(), kForBegin, m_pos);
    if (begin == std::string_view::npos)
        return Fail(FillMessage("循环语句缺少%s!", { kForBegin }));
    // The stored position lies before the step, but the first pass jumps over it. Later passes
    // come back from the "}", run the step, pass %ForBeGin% as a statement that does nothing, and
    // reach the condition.
    m_pos = begin + kForBegin.size();
    return result::kNext;
}

int Script::DoForIf()
{
    return Condition("条件句括号匹配错误!%s", true);
}

int Script::DoOpenBlock()
{
    // 0 marks a plain block, which DoCloseBlock leaves instead of repeating.
    if (!PushBlock(0))
        return result::kError;
    MovePastSemicolon(m_pos);
    return result::kNext;
}

int Script::DoCloseBlock()
{
    if (m_depth == 0)
        return Fail("右括号匹配错误!少了一个左括号,大哥!");
    const std::int32_t top = m_blocks[m_depth - 1];
    if (top != 0) {
        // The loop's entry stays on the stack for the next pass; a false condition or 跳出 removes
        // it.
        m_pos = static_cast<std::size_t>(top);
        return result::kNext;
    }
    ClearParams();
    ScriptValue mark;
    // Tells a following 否则 that this block ran. The list is cleared first so that this is the only
    // value it can find.
    mark.AssignString("TRUE");
    m_params.push_back(mark);
    --m_depth;
    return result::kNext;
}

int Script::DoBreak()
{
    // Outside any block 跳出 has no effect and is not an error.
    if (m_depth == 0)
        return result::kNext;
    // The scan works on a copy, so m_depth is untouched when no enclosing loop is found.
    int depth = m_depth;
    // Counts blocks that open after this statement; their closing braces must not be taken for
    // those of blocks already open.
    int n = 0;
    bool left = false; // the scan met a "}" with no block left to close
    const std::size_t close = ScanBraces(Source(), m_pos, [&](char brace) {
        if (brace == '{') {
            ++n;
            return false;
        }
        if (--n >= 0)
            return false;
        // This "}" closes the innermost open block: a loop ends the scan, a plain block is left.
        if (depth == 0)
            return left = true;
        // For 跳出 in an 如果 block inside a loop, the stack holds the loop's position and 0. The
        // first unmatched "}" finds the 0 and lowers depth from 2 to 1; the next finds the
        // position and ends the scan.
        if (m_blocks[depth - 1] != 0)
            return true;
        --depth;
        n = 0;
        return false;
    });
    if (close == std::string_view::npos || left)
        return Fail(FillMessage("跳出失败!%s", { "" }));
    // Drops the loop's own entry as well as the plain blocks inside it. depth is at least 1 here,
    // since a scan that ran out of blocks has failed above.
    m_depth = static_cast<std::uint8_t>(depth - 1);
    m_pos = close + 1;
    return result::kNext;
}

int Script::DoParallel()
{
    ++m_parallel;
    return result::kNext;
}

} // namespace script
