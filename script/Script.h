#pragma once
// One script: a compiled script as the script table keeps it and, as a copy of it, every running
// instance with its read position, variables, block stack and parameter list. The statement text
// is shared between the compiled script and its copies; the parameter list and the local variables
// are the record's own. Values travel between statements, into functions and back from called
// scripts through the parameter list.
//
// A record never owns its parent or the global variables: it names its parent by instance id and
// borrows the engine's global map. Engine thread only.

#include "engine/base/ScriptValue.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace script {

using engine::ScriptType;
using engine::ScriptValue;

struct Piece;

// Variables by name; names compare byte by byte.
using VariableMap = std::map<std::string, ScriptValue, std::less<>>;

// Where an instance stands between two runs.
enum class InstanceState : std::uint8_t
{
    Compiled,    // the script table's record
    Queued,      // started in parallel, waiting for its start event
    Running,     // inside ScriptEngine::Run
    WaitingTime, // 等待: waiting for its timer event
    WaitingCall, // waiting for a serial callee to end
    Stopped,
};

class Script
{
public:
    static constexpr int kBlockStackSize = 12;
    // The values of the type word, selected by 默认类型, 整数, 句柄, 小数 and 字符.
    enum TypeWord : int
    {
        kDefaultType = 0,
        kIntegerType = 1,
        kHandleType = 2,
        kRealType = 3,
        kTextType = 4,
    };

    // The statements of the flat form, by keyword.
    enum class Statement : std::uint8_t;
    // The statement of a keyword; Statement::Unknown for a word that is none.
    static Statement FindStatement(std::string_view keyword);

    explicit Script(VariableMap* globals) : m_globals(globals) {}
    Script(const Script&) = default;
    Script& operator=(const Script&) = default;

    // Takes a statement text (clearing a previous one first) and reads its header: 1 when the
    // header was read, else 0 with the reason, if any, in the error text.
    int SetSource(const ScriptValue& text);
    int ParseHeader();
    void Reset();

    // Executes the statement at the read position (ScriptStep.cpp).
    int Step();

    // The parameter list.
    void ClearParams() { m_params.clear(); }
    int PushParam(const ScriptValue& v);
    ScriptValue PopParam();
    int ParamCount() const { return static_cast<int>(m_params.size()); }
    ScriptValue GetParam(int index) const;
    // Appends the items of a comma-separated text (leading spaces trimmed, quoted commas kept).
    int SplitParams(std::string_view text);
    // The entries' texts joined with ","; an untyped empty value for an empty list.
    ScriptValue JoinParams() const;
    std::vector<ScriptValue>& Params() { return m_params; }
    const std::vector<ScriptValue>& Params() const { return m_params; }

    // Variables.
    int SetLocal(std::string_view name, const ScriptValue& value);
    void ClearLocals() { m_locals.clear(); }
    // A local, else a global, else the name's own text.
    ScriptValue LookupVariable(std::string_view name) const;
    // Pushes the value of a 传出 item: a quoted text, else a local, else the item's text.
    int PushValueOf(std::string_view item);
    // Copies parameter `index` into the local `name`; 0 with the error text set when there is none.
    int GetParamValue(int index, std::string_view name);
    const VariableMap& Locals() const { return m_locals; }
    const ScriptValue* FindLocal(std::string_view name) const;

    int PushBlock(std::int32_t entry);

    ScriptValue Name() const { return m_name; }
    ScriptValue ErrorText() const { return m_error; }
    ScriptValue CallName() const { return m_call_name; }
    std::string_view CallNameText() const { return m_call_name.text(); }
    void SetError(std::string text) { m_error.AssignString(text); }
    std::string_view Source() const { return m_text ? std::string_view(*m_text) : std::string_view(); }

    std::int32_t Id() const { return m_id; }
    void SetId(std::int32_t id) { m_id = id; }
    std::int32_t ParentId() const { return m_parent; }
    void SetParentId(std::int32_t id) { m_parent = id; }
    std::int32_t WaitedId() const { return m_waited; }
    void SetWaitedId(std::int32_t id) { m_waited = id; }
    InstanceState State() const { return m_state; }
    void SetState(InstanceState state) { m_state = state; }
    int ResultCode() const { return m_result; }
    void SetResultCode(int code) { m_result = code; }
    std::uint32_t ParallelCount() const { return m_parallel; }
    void UseParallel() { --m_parallel; }
    std::size_t Position() const { return m_pos; }
    int TypeWordValue() const { return m_type_word; }
    int BlockDepth() const { return m_depth; }
    int HeaderParamCount() const { return m_param_count; }
    double Version() const { return m_version; }

private:
    int Execute(Statement statement);

    // Statements (ScriptStep.cpp).
    int DoBind();
    int DoPush();
    int DoCall();
    int DoJump();
    int DoLabel();
    int DoOperate();
    int DoHeader();
    int DoEnd();
    int DoVersion();
    int DoMatch();
    int DoIf();
    int DoElse();
    int DoWhileStart();
    int DoWhile();
    int DoForStart();
    int DoForIf();
    int DoOpenBlock();
    int DoCloseBlock();
    int DoBreak();
    int DoParallel();

    int Fail(std::string message);
    // Reads a piece at the read position and moves past it; false with the reader's message in
    // the error text when it fails.
    bool Take(Piece (*reader)(std::string_view, std::size_t), Piece& piece);
    std::string_view Rest() const;
    int BindNames(std::size_t from);
    int SkipBlock(const char* message);
    int SkipLoop(const char* message);
    std::size_t FindBlockEnd(int depth) const;
    void MovePastSemicolon(std::size_t from);
    ScriptValue TypedOperand(const ScriptValue& v) const;
    int DefineVariable(bool global);
    int Condition(const char* message, bool loop);

    std::uint32_t m_parallel { 0 };
    std::uint8_t m_param_count { 0 };
    std::shared_ptr<const std::string> m_text;
    std::int32_t m_parent { 0 };
    ScriptValue m_name;
    ScriptValue m_error;
    double m_version { 0.0 };
    std::size_t m_pos { 0 };
    int m_result { 0 };
    std::int32_t m_id { 0 };
    std::int32_t m_waited { 0 };
    int m_type_word { kDefaultType };
    std::array<std::int32_t, kBlockStackSize> m_blocks {};
    std::uint8_t m_depth { 0 };
    ScriptValue m_call_name;
    std::vector<ScriptValue> m_params;
    VariableMap m_locals;
    VariableMap* m_globals { nullptr };
    InstanceState m_state { InstanceState::Compiled };
};

} // namespace script
