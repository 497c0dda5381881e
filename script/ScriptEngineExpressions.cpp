// The expression compiler: tokens, a shunting-yard pass into postfix order over the manager's work
// areas, and an emission pass that gives every intermediate value a temporary variable. The
// emitted statements leave the expression's value as the first entry of the parameter list.
//
// A sign minus binds tighter than every binary operator: before a number it becomes part of the
// literal, before anything else it multiplies the value by -1.

#include "script/MessageText.h"
#include "script/ScriptEngine.h"
#include "script/TextReaders.h"

namespace script {

namespace {

constexpr std::string_view kIndent = "       ";
constexpr int kNegateLevel = 12; // above "*", "/" and "%" (10), below calls (15)

// Inside a word these bytes end it, but NextExprToken does not ask while a quotation is open.
bool IsWordEnd(char c)
{
    switch (c) {
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case '(':
    case ')':
    case '&':
    case '|':
    case '=':
    case '>':
    case '<':
    case '!':
    case ';':
    case ' ':
    case ',':
    case '\r':
    case '\n':
    case '\0':
        return true;
    default:
        return false;
    }
}

bool IsComparison(std::string_view t)
{
    return t == ">" || t == "<" || t == "==" || t == ">=" || t == "<=" || t == "!=";
}

bool IsNumberLiteral(std::string_view t)
{
    int digits = 0;
    int dots = 0;
    for (char c : t) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++dots;
        else
            return false;
    }
    // Accepts "5", ".5" and "5.", and refuses an empty text, a lone dot, "1.2.3" and "1e5". A sign
    // is refused too; CompileExpression adds it.
    return digits > 0 && dots <= 1;
}

bool IsOpenParen(const ExprToken& t)
{
    // The call flag is tested because a call may carry the punctuation kind as well, a case
    // EmitStatements also handles.
    return t.kind == expr_kind::kPunctuation && !t.call && t.text == "(";
}

// A higher level binds tighter. PopsBefore repeats these numbers as its thresholds, so the two
// must change together.
int LevelOf(const ExprToken& t)
{
    // Comes before the text is looked at, since a sign also has the text "-" and would get level 5
    // as a subtraction.
    if (t.kind == expr_kind::kNegate)
        return kNegateLevel;
    const std::string_view s = t.text;
    if (t.call)
        return 15;
    if (s == ";" || s.empty())
        return 0;
    if (s == ",")
        return 1;
    if (s == "&&" || s == "||")
        return 2;
    if (s == "&" || s == "|")
        return 3;
    if (IsComparison(s))
        return 4;
    if (s == "+" || s == "-")
        return 5;
    if (s == "*" || s == "/" || s == "%")
        return 10;
    return 15;
}

void AddLine(std::string& out, std::string_view statement)
{
    out += kIndent;
    out += statement;
    out += ";\r\n";
}

} // namespace

// Reads one token from pos. used counts from pos and includes the blanks skipped, while start is
// the token's index in the whole text, which the caller needs to look at what stands before a
// minus.
ExprToken NextExprToken(std::string_view text, std::size_t pos, std::size_t& used, std::size_t& start)
{
    std::size_t i = SkipBlanks(text, pos);
    start = i;
    ExprToken token;
    if (i >= text.size()) {
        used = i - pos;
        token.kind = expr_kind::kOperand;
        return token;
    }
    static constexpr std::string_view kTwoByte[] = { "==", "&&", "||", ">=", "<=", "!=" };
    // The two-byte operators must be tried first, or "<=" would be read as "<" followed by a stray
    // "=".
    for (std::string_view op : kTwoByte) {
        if (text.compare(i, 2, op) == 0) {
            token.text = op;
            token.kind = expr_kind::kBinary;
            used = i + 2 - pos;
            return token;
        }
    }
    const char c = text[i];
    if (std::string_view("%&*+-/<>|").find(c) != std::string_view::npos) {
        token.text = std::string(1, c);
        token.kind = expr_kind::kBinary;
        used = i + 1 - pos;
        return token;
    }
    if (c == '(' || c == ')' || c == ',' || c == ';') {
        token.text = std::string(1, c);
        token.kind = expr_kind::kPunctuation;
        used = i + 1 - pos;
        return token;
    }
    bool quoted = false;
    while (i < text.size() && (quoted || !IsWordEnd(text[i]))) {
        if (text[i] == '"')
            quoted = !quoted;
        // Steps over a whole character, so a later byte of a multi-byte one is not mistaken for an
        // operator or a quote.
        i += CharLength(text, i);
    }
    token.text = std::string(text.substr(start, i - start));
    used = i - pos;
    if (token.text.empty() || IsStatementWord(token.text)) {
        token.kind = token.text.empty() ? expr_kind::kOperand : expr_kind::kPunctuation;
        return token;
    }
    std::size_t j = i;
    while (j < text.size() && text[j] == ' ')
        ++j;
    if (j < text.size() && text[j] == '(') {
        const std::string_view inside = text.substr(j + 1);
        const int close = FindClosingParen(inside);
        token.call = true;
        // For a call the kind is its number of arguments, so f(a,b) later takes two values off the
        // stack. Without a closing parenthesis it is treated as having two.
        token.kind = close < 0 ? expr_kind::kBinary
                               : CountArguments(inside.substr(0, static_cast<std::size_t>(close)));
        // The "(" is consumed with the name, so CompileExpression has to push one itself.
        used = j + 1 - pos;
        return token;
    }
    token.kind = expr_kind::kOperand;
    return token;
}

void ScriptEngine::ResetExprWork()
{
    m_operators.clear();
    m_output.clear();
    m_values.clear();
    m_expr_overflow = false;
}

bool ScriptEngine::EmitToken(const ExprToken& token)
{
    if (m_output.size() >= kOutputQueueSize) {
        // The flag lets CompileExpression tell an expression that is too large, which it reports,
        // from a malformed one.
        m_expr_overflow = true;
        return false;
    }
    m_output.push_back(token);
    return true;
}

// True when the stacked operator has to be emitted before the new one is stacked. Equal levels
// pop, which groups from the left: 10-4-3 is (10-4)-3 = 3. "&&" and "||" share a level, so a||b&&c
// means (a||b)&&c.
bool ScriptEngine::PopsBefore(const ExprToken& stacked, const ExprToken& incoming)
{
    if (IsOpenParen(stacked) || incoming.kind == expr_kind::kNegate)
        return false; // a sign waits for its operand
    const int level = LevelOf(stacked);
    const std::string_view in = incoming.text;
    if (incoming.call)
        return level >= 15;
    if (in == ";" || in.empty() || in == "(")
        return true;
    if (in == ",")
        return level >= 1;
    if (in == "&&" || in == "||")
        return level >= 2;
    if (in == "&" || in == "|")
        return level >= 3;
    if (IsComparison(in))
        return level >= 4;
    if (in == "+" || in == "-")
        return level >= 5;
    if (in == "*" || in == "/" || in == "%")
        return level >= 10;
    return level >= 15;
}

bool ScriptEngine::PushOperator(const ExprToken& token)
{
    if (IsOpenParen(token)) {
        if (m_operators.size() >= kOperatorStackSize) {
            m_expr_overflow = true;
            return false;
        }
        m_operators.push_back(token);
        return true;
    }
    if (token.kind == expr_kind::kPunctuation && !token.call && token.text == ")") {
        // Emits what was stacked since the matching "(", which is then dropped. A call below it
        // stays until the next operator or the end pops it.
        while (!m_operators.empty() && !IsOpenParen(m_operators.back())) {
            if (!EmitToken(m_operators.back()))
                return false;
            m_operators.pop_back();
        }
        if (m_operators.empty()) {
            ReportError(TextValue("运算格式括号不匹配!"));
            return true; // the ")" is dropped and compiling goes on
        }
        m_operators.pop_back();
        return true;
    }
    while (!m_operators.empty() && PopsBefore(m_operators.back(), token)) {
        if (!EmitToken(m_operators.back()))
            return false;
        m_operators.pop_back();
    }
    // A comma has done its work by emitting the operators of the argument before it. It is not
    // stacked, as the call already knows its number of arguments.
    if (token.text == "," && !token.call)
        return true;
    if (m_operators.size() >= kOperatorStackSize) {
        m_expr_overflow = true;
        return false;
    }
    m_operators.push_back(token);
    return true;
}

// Gives the lowest numbered temporary that is not waiting on the value stack, so names are used
// again once their value is consumed. An empty name means that all are taken.
std::string ScriptEngine::NewTemp() const
{
    for (int n = 0; n < kTemporaryCount; ++n) {
        std::string name = "缓存" + std::to_string(n);
        bool in_use = false;
        for (const std::string& v : m_values)
            if (v == name)
                in_use = true;
        if (!in_use)
            return name;
    }
    return std::string();
}

// The emission pass over the postfix queue; false when the expression cannot be compiled.
bool ScriptEngine::EmitStatements(std::string& out)
{
    for (std::size_t k = 0; k < m_output.size(); ++k) {
        const ExprToken& token = m_output[k];
        if (token.kind == expr_kind::kOperand) {
            if (m_values.size() >= kValueStackSize) {
                m_expr_overflow = true;
                return false;
            }
            m_values.push_back(token.text);
            continue;
        }
        if (token.kind == expr_kind::kPunctuation) {
            AddLine(out, token.call ? "函数 " + token.text : token.text);
            continue;
        }
        const std::size_t n = token.kind == expr_kind::kNegate ? 1 : static_cast<std::size_t>(token.kind);
        // An operator lacks operands, as in "a+", so the expression gives no code.
        if (m_values.size() < n)
            return false;
        std::string push = "传出 ";
        for (std::size_t v = m_values.size() - n; v < m_values.size(); ++v) {
            if (v > m_values.size() - n)
                push += ',';
            push += m_values[v];
        }
        if (token.kind == expr_kind::kNegate)
            push += ",-1";
        // The operands leave the stack before NewTemp runs, so a temporary just consumed can take
        // the result.
        m_values.resize(m_values.size() - n);
        AddLine(out, push);
        if (token.kind == expr_kind::kNegate)
            AddLine(out, "运算 *");
        else
            AddLine(out, (token.call ? "函数 " : "运算 ") + token.text);
        // For a*b+c*d the products go to 缓存0 and 缓存1, and the final "+" finds the stack empty, so
        // its result needs no temporary.
        if (k + 1 == m_output.size() && m_values.empty())
            break; // the result stays in the parameter list
        std::string temp = NewTemp();
        if (temp.empty()) {
            m_expr_overflow = true;
            return false;
        }
        AddLine(out, "传入 " + temp);
        m_values.push_back(std::move(temp));
    }
    // Reached with values when no operator took them: "5" alone becomes "传出 5", and "a,b" becomes
    // "传出 a,b".
    if (!m_values.empty()) {
        std::string push = "传出 ";
        for (std::size_t v = 0; v < m_values.size(); ++v) {
            if (v > 0)
                push += ',';
            push += m_values[v];
        }
        AddLine(out, push);
    }
    return true;
}

ScriptValue ScriptEngine::CompileExpression(const ScriptValue& expression)
{
    const std::string_view e = expression.text();
    ResetExprWork();
    std::size_t pos = 0;
    bool ok = true;
    while (ok && pos < e.size()) {
        std::size_t used = 0;
        std::size_t start = 0;
        ExprToken token = NextExprToken(e, pos, used, start);
        if (used == 0 || (token.kind == expr_kind::kOperand && token.text.empty()))
            return ScriptValue(); // an unreadable token: no code for this expression
        pos += used;
        if (token.kind == expr_kind::kOperand) {
            ok = EmitToken(token);
        } else if (token.call) {
            ok = PushOperator(token) && PushOperator(ExprToken { "(", expr_kind::kPunctuation, false });
        } else if (token.text == "-" &&
                   IsUnaryMinusPlace(e, start == 0 ? std::string_view::npos : start - 1)) {
            // Looks one token ahead without moving pos. In "-2*a" the literal -2 is emitted and
            // pos moves past it; in "-a*b" the sign is stacked, a is read again as usual, and the
            // result is (a*-1)*b.
            std::size_t next_used = 0;
            std::size_t next_start = 0;
            ExprToken next = NextExprToken(e, pos, next_used, next_start);
            if (next.kind == expr_kind::kOperand && IsNumberLiteral(next.text)) {
                pos += next_used;
                ok = EmitToken(ExprToken { "-" + next.text, expr_kind::kOperand, false });
            } else {
                ok = PushOperator(ExprToken { "-", expr_kind::kNegate, false });
            }
        } else {
            ok = PushOperator(token);
        }
    }
    std::string out;
    if (ok)
        ok = EmitStatements(out);
    // Covers an overflow from either pass. Other failures return an empty value without a message
    // from here.
    if (m_expr_overflow) {
        ReportError(TextValue(FillMessage("表达式过于复杂,无法编译:%s", { e })));
        return ScriptValue();
    }
    return ok ? TextValue(out) : ScriptValue();
}

} // namespace script
