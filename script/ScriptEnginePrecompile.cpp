// The precompiler: rewrites one script block, once at load time, into the flat statement form of
// the executor. Control structures become conditional statements over the temporary 缓存0 and loop
// markers, assignments and expressions become 传出 / 运算 / 函数 / 传入 statements, and the
// statements the executor knows are copied as written. Each output line is a statement with the
// seven-space indentation and CR LF, except the header and end lines, which are not indented.

#include "script/MessageText.h"
#include "script/ScriptEngine.h"
#include "script/TextReaders.h"

#include <unordered_map>

namespace script {

namespace {

constexpr std::string_view kIndent = "       ";
constexpr std::string_view kLineEnd = "\r\n";

enum class Row
{
    Header,     // 脚本开始, 脚本结束: copied, not indented
    Copy,       // statements the executor knows: copied as written
    Word,       // one-word statements
    Condition,  // 如果, 或者
    Else,       // 否则
    While,      // 当
    For,        // 从
    Expression, // anything else: an assignment or an expression statement
};

Row RowOf(std::string_view keyword)
{
    static const std::unordered_map<std::string_view, Row> rows = {
        { "脚本开始", Row::Header }, { "脚本结束", Row::Header }, { "解释器", Row::Copy },
        { "传入", Row::Copy },       { "传出", Row::Copy },       { "变量", Row::Copy },
        { "全局变量", Row::Copy },   { "函数", Row::Copy },       { "跳转", Row::Copy },
        { "标记", Row::Copy },       { "运算", Row::Copy },       { "返回", Row::Copy },
        { "匹配", Row::Copy },       { "如果", Row::Condition },  { "或者", Row::Condition },
        { "否则", Row::Else },       { "当", Row::While },        { "从", Row::For },
    };
    if (IsStatementWord(keyword))
        return Row::Word;
    auto it = rows.find(keyword);
    return it == rows.end() ? Row::Expression : it->second;
}

void AddLine(std::string& out, std::string_view statement)
{
    out += kIndent;
    out += statement;
    out += ";";
    out += kLineEnd;
}

} // namespace

void ScriptEngine::ReportReaderFailure(const std::string& message, const char* fallback,
                                       std::string_view rest)
{
    ReportError(TextValue(message.empty() ? FillMessage(fallback, { rest }) : message));
}

// 如果 (c), 或者 (c), 当 (c): the condition's code and its value in 缓存0; `end` is past the ")".
bool ScriptEngine::CompileCondition(std::string_view block, std::size_t from, std::string& out,
                                    std::size_t& end)
{
    Piece condition = ReadCondition(block, from);
    if (!condition.read()) {
        ReportReaderFailure(condition.message, "条件句括号匹配错误!%s", block.substr(from));
        return false;
    }
    std::string expression(condition.text);
    expression += ';';
    out += CompileExpression(TextValue(expression)).text();
    AddLine(out, "传入 缓存0");
    end = from + condition.used;
    return true;
}

// 从 (init; condition; step): init, the loop marker, the step, the begin marker, the condition.
bool ScriptEngine::CompileFor(std::string_view block, std::size_t from, std::string& out, std::size_t& end)
{
    Piece head = ReadCondition(block, from);
    if (!head.read()) {
        ReportReaderFailure(head.message, "条件句括号匹配错误!%s", block.substr(from));
        return false;
    }
    const std::string_view t = head.text;
    const std::size_t v = FindOutsideQuotes(t, ';', 0);
    const std::size_t c = v == std::string_view::npos ? v : FindOutsideQuotes(t, ';', v + 1);
    if (c == std::string_view::npos) {
        ReportError(TextValue(FillMessage("条件句括号匹配错误!%s", { block.substr(from) })));
        return false;
    }
    if (!CompileStatementInto(t.substr(0, v + 1), out))
        return false;
    AddLine(out, "%ForStart%");
    if (!CompileStatementInto(t.substr(c + 1), out))
        return false;
    AddLine(out, "%ForBeGin%");
    out += CompileExpression(TextValue(t.substr(v + 1, c - v))).text();
    AddLine(out, "传入 缓存0");
    AddLine(out, "%ForIF% 缓存0");
    end = from + head.used;
    return true;
}

bool ScriptEngine::CompileStatementInto(std::string_view text, std::string& out)
{
    ScriptValue code = CompileStatement(text);
    if (code.type() == ScriptType::None)
        return false;
    out += code.text();
    return true;
}

ScriptValue ScriptEngine::CompileStatement(std::string_view text)
{
    std::string out;
    std::size_t from = 0;
    Piece name;
    if (FindOutsideQuotes(text, '=', 0) != std::string_view::npos) {
        name = ReadPrefix(text, 0);
        if (name.failed()) {
            ReportError(TextValue(name.message));
            return ScriptValue();
        }
        from = name.used;
    }
    Piece expression = ReadSuffix(text, from);
    if (expression.failed()) {
        ReportError(TextValue(expression.message));
        return ScriptValue();
    }
    std::string code(expression.text);
    code += ';';
    out += CompileExpression(TextValue(code)).text();
    if (name.read())
        AddLine(out, "传入 " + std::string(name.text));
    return TextValue(out);
}

// An assignment (target = expression;) or an expression statement (expression;).
bool ScriptEngine::CompileExpressionStatement(std::string_view block, std::size_t from, std::string& out,
                                              std::size_t& end)
{
    from = SkipBlanks(block, from);
    std::size_t at = from;
    Piece target;
    if (HasAssignment(block.substr(from))) {
        target = ReadPrefix(block, from);
        if (target.failed()) {
            ReportError(TextValue(target.message));
            return false;
        }
        at += target.used;
    }
    Piece expression = ReadSuffix(block, at);
    if (expression.failed()) {
        ReportError(TextValue(expression.message));
        return false;
    }
    end = at + expression.used;
    if (expression.read() && !expression.text.empty()) {
        std::string code(expression.text);
        code += ';';
        out += CompileExpression(TextValue(code)).text();
    }
    if (target.read())
        AddLine(out, "传入 " + std::string(target.text));
    return true;
}

ScriptValue ScriptEngine::Precompile(const ScriptValue& block)
{
    const std::string_view src = block.text();
    std::string out;
    std::size_t p = 0;
    while (p < src.size()) {
        const std::size_t before = p;
        Piece keyword = ReadKeyword(src, p);
        const std::size_t keyword_start =
            keyword.text.empty() ? p : static_cast<std::size_t>(keyword.text.data() - src.data());
        const std::size_t keyword_end = keyword_start + keyword.text.size();
        const Row row = keyword.text.empty() ? Row::Expression : RowOf(keyword.text);
        switch (row) {
        case Row::Header:
        case Row::Copy: {
            // The copy starts one byte before the keyword unless a space or ";" followed it.
            const std::size_t used_end = p + keyword.used;
            const std::size_t start =
                used_end >= keyword.text.size() + 1 ? used_end - keyword.text.size() - 1 : 0;
            const std::size_t semicolon = FindOutsideQuotes(src, ';', keyword_end);
            const std::size_t stop = semicolon == std::string_view::npos ? src.size() : semicolon + 1;
            if (row == Row::Copy)
                out += kIndent;
            out += src.substr(start, stop - start);
            out += kLineEnd;
            p = stop;
            break;
        }
        case Row::Word:
        case Row::Else:
            AddLine(out, keyword.text);
            p += keyword.used;
            break;
        case Row::Condition: {
            std::size_t end = 0;
            if (!CompileCondition(src, p + keyword.used, out, end))
                return ScriptValue();
            AddLine(out, std::string(keyword.text) + " 缓存0");
            p = end;
            break;
        }
        case Row::While:
        case Row::For: {
            std::size_t end = 0;
            if (row == Row::While) {
                AddLine(out, "%WhileStart%");
                if (!CompileCondition(src, p + keyword.used, out, end))
                    return ScriptValue();
                AddLine(out, "当 缓存0");
            } else if (!CompileFor(src, p + keyword.used, out, end)) {
                return ScriptValue();
            }
            // The body's "{" is dropped: its "}" closes the loop.
            const std::size_t brace = FindOutsideQuotes(src, '{', end);
            p = brace == std::string_view::npos ? src.size() : brace + 1;
            break;
        }
        case Row::Expression: {
            std::size_t end = 0;
            if (!CompileExpressionStatement(src, p, out, end))
                return ScriptValue();
            p = end;
            break;
        }
        }
        if (p <= before)
            p = before + CharLength(src, before);
    }
    return TextValue(out);
}

} // namespace script
