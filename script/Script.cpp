/*
 * Holds the data side of a script record: loading its text, its parameter list, its variables and
 * its block stack. Loading stores the text, sets the read position to the start and takes the name
 * and parameter count from the header. Values then move between the parameter list and the locals,
 * with the global map as a read-only fallback in lookups. Methods that can fail return 0, some of
 * them leaving a message in the error text.
 */
#include "script/Script.h"

#include "engine/base/TextFunctions.h"
#include "script/MessageText.h"
#include "script/TextReaders.h"

#include <algorithm>
#include <climits>

namespace script {

namespace {

constexpr std::string_view kHeaderWord = "脚本开始";

} // namespace

int Script::SetSource(const ScriptValue& text)
{
    if (m_text && !m_text->empty())
        Reset();
    // Positions are kept in 32-bit words (labels, loop starts).
    if (text.text().size() >= static_cast<std::size_t>(INT32_MAX))
        return 0;
    // Copies of the record share this string; loading another text replaces the pointer, so the
    // other copies keep theirs.
    m_text = std::make_shared<const std::string>(text.text());
    m_version = 1.0;
    m_pos = 0;
    m_result = 0;
    return ParseHeader();
}

int Script::ParseHeader()
{
    const std::string_view text = Source();
    const std::size_t a = FindText(text, kHeaderWord, 0);
    Piece name = a == std::string_view::npos ? Piece {} : ReadScriptName(text, a + kHeaderWord.size());
    if (!name.read()) {
        m_error.AssignString("脚本名为空!");
        return 0;
    }
    m_name = name.value();
    const std::size_t after = a + kHeaderWord.size() + name.used;
    const std::size_t b = FindText(text, "(", after);
    const std::size_t c = b == std::string_view::npos ? b : FindText(text, ")", b);
    if (c == std::string_view::npos)
        return 0;
    // Only the bytes between the brackets are counted: with "(" at 10 and ")" at 14, the 3 bytes
    // from 11. The count is capped at 255 to fit its 8-bit field.
    const int count = CountArguments(text.substr(b + 1, c - b - 1));
    m_param_count = static_cast<std::uint8_t>(std::min(count, 255));
    return 1;
}

void Script::Reset()
{
    m_params.clear();
    m_locals.clear();
    m_version = 0.0;
    m_pos = 0;
    m_call_name.ResetType();
    m_text.reset();
}

int Script::PushParam(const ScriptValue& v)
{
    m_params.push_back(v);
    return ParamCount();
}

ScriptValue Script::PopParam()
{
    if (m_params.empty())
        return ScriptValue();
    ScriptValue v = std::move(m_params.back());
    m_params.pop_back();
    return v;
}

ScriptValue Script::GetParam(int index) const
{
    if (index < 0 || index >= ParamCount())
        return ScriptValue();
    return m_params[static_cast<std::size_t>(index)];
}

// Existing entries stay and new ones follow. `length` ends at the last non-space byte, so an item
// before a comma loses its trailing spaces, while the final item runs to the end of the text.
// Quotes remain in the items: ` a ,"b,c"` gives `a` and `"b,c"`. Nothing is added after a trailing
// comma.
int Script::SplitParams(std::string_view text)
{
    std::size_t start = 0;
    std::size_t length = 0;
    bool quoted = false;
    bool in_item = false; // a byte other than a leading space has been seen
    // Stepping by whole characters keeps the later bytes of a multi-byte character from being
    // tested as a comma, quote or space.
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) {
        const char c = text[i];
        if (c == ',' && !quoted) {
            m_params.push_back(TextValue(text.substr(start, length)));
            start = i + 1;
            length = 0;
            in_item = false;
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (!in_item) {
            if (c == ' ') {
                start = i + 1;
                continue;
            }
            in_item = true;
        }
        if (c != ' ')
            length = i + CharLength(text, i) - start;
    }
    if (start < text.size())
        m_params.push_back(TextValue(text.substr(start)));
    return ParamCount();
}

ScriptValue Script::JoinParams() const
{
    ScriptValue joined;
    if (m_params.empty())
        return joined;
    std::string text;
    for (std::size_t i = 0; i < m_params.size(); ++i) {
        if (i > 0)
            text.push_back(',');
        text += m_params[i].text();
    }
    joined.AssignText(text);
    return joined;
}

int Script::SetLocal(std::string_view name, const ScriptValue& value)
{
    m_locals.insert_or_assign(std::string(name), value);
    return 1;
}

// The map's std::less<> allows the search without building a std::string. The pointer stays good
// until that local is erased or the map is cleared.
const ScriptValue* Script::FindLocal(std::string_view name) const
{
    auto it = m_locals.find(name);
    return it == m_locals.end() ? nullptr : &it->second;
}

ScriptValue Script::LookupVariable(std::string_view name) const
{
    if (const ScriptValue* local = FindLocal(name))
        return *local;
    if (m_globals) {
        auto it = m_globals->find(name);
        if (it != m_globals->end())
            return it->second;
    }
    return TextValue(name);
}

int Script::PushValueOf(std::string_view item)
{
    // Two quotes are required, so an item with a single leading quote is looked up as a local and
    // otherwise pushed as it stands.
    if (!item.empty() && item.front() == '"' && std::count(item.begin(), item.end(), '"') >= 2) {
        m_params.push_back(TextValue(engine::StripQuotes(item)));
        return 1;
    }
    if (const ScriptValue* local = FindLocal(item))
        m_params.push_back(*local);
    else
        m_params.push_back(TextValue(item));
    return 1;
}

int Script::GetParamValue(int index, std::string_view name)
{
    if (index < 0 || index >= ParamCount()) {
        m_error.AssignString(FillMessage("%s:GetParamValue错误,传入参数不足!", { m_name.text() }));
        return 0;
    }
    SetLocal(name, m_params[static_cast<std::size_t>(index)]);
    return 1;
}

int Script::PushBlock(std::int32_t entry)
{
    // Valid slots are 0 to 11; the thirteenth nested block is refused before the write.
    if (m_depth >= kBlockStackSize) {
        m_error.AssignString("段落嵌套过多!");
        return 0;
    }
    m_blocks[m_depth++] = entry;
    return 1;
}

} // namespace script
