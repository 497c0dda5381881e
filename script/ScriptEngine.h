#pragma once
// The script manager: everything of the script language at run time. It keeps the compiled
// scripts by name, the running instances by id (in start order), the global variables of all
// scripts and the work areas of the expression compiler, and it resolves the calls of its
// instances: built-in functions first, then the game's functions, then compiled scripts.
//
// A script is loaded once: each block from "脚本开始" to "脚本结束" is freed of comments and
// rewritten into the flat statement form (Precompile, CompileExpression) that Script::Step runs.
// An instance runs inside Run until it ends, fails or waits; a waiting instance is woken by an
// event to the manager's own control (131 after 等待, 132 for a script started in parallel),
// which carries the instance's id, or by the end of the serial callee it waits for. Both events
// come from timed effects of the engine core at its frame pass, so a script started in parallel
// runs from the next frame on, never inside the call that started it. Errors reach the player as
// engine event 88.
//
// Runaway scripts end with an error instead of holding the user-interface thread: a run may
// execute at most kStatementBudget statements, runs nest at most kMaxCallDepth deep, and at most
// kMaxInstances instances exist at once. A failed instance is destroyed, and so is the chain of
// instances waiting for it.
//
// Registered with the engine core, which owns it. User-interface thread only.

#include "engine/core/ControlBase.h"
#include "engine/game/ScriptManagerPort.h"
#include "engine/pictures/FrameRect.h"
#include "engine/resources/ScriptTextTarget.h"
#include "script/Script.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Entity;
class GameCore;
} // namespace engine

namespace script {

// A token of the expression compiler.
struct ExprToken
{
    std::string text;
    int kind { 0 };
    bool call { false }; // a function name (its kind is its argument count)
};

namespace expr_kind {
inline constexpr int kOperand = -1;
inline constexpr int kPunctuation = 0; // also statement words and calls without arguments
inline constexpr int kBinary = 2;
inline constexpr int kNegate = -2; // a sign minus before a value
} // namespace expr_kind

// The groups of built-in functions.
namespace builtin_group {
inline constexpr std::uint32_t kCreate = 1;
inline constexpr std::uint32_t kEntity = 2;
inline constexpr std::uint32_t kResource = 4;
} // namespace builtin_group

// Engine events of the manager's own control; their data is the instance id (owned int32).
inline constexpr std::int32_t kWaitDoneEvent = 131;
inline constexpr std::int32_t kParallelStartEvent = 132;

// One token of an expression and the bytes it used; `start` is where it begins.
ExprToken NextExprToken(std::string_view text, std::size_t pos, std::size_t& used, std::size_t& start);

class ScriptEngine : public engine::ControlObject, public engine::ScriptManagerPort
{
public:
    static constexpr std::size_t kOperatorStackSize = 40;
    static constexpr std::size_t kOutputQueueSize = 60;
    static constexpr std::size_t kValueStackSize = 60;
    static constexpr int kTemporaryCount = 5;
    static constexpr int kMaxCallDepth = 64;
    static constexpr long kStatementBudget = 1'000'000;
    static constexpr std::size_t kMaxInstances = 1024;
    // The canvas pixels that the planes a script made may hold at once (128 MiB of pixels).
    static constexpr std::int64_t kMaxPlanePixels = std::int64_t { 32 } << 20;

    // `hook` may be null; both are borrowed for the manager's life.
    ScriptEngine(engine::GameCore& core, engine::ScriptGameHook* hook);
    ~ScriptEngine() override;

    // Events 131 and 132 run the instance they name and answer 0; any other code answers 1.
    int OnEvent(const engine::GameEvent* event) override;

    // ScriptManagerPort.
    int LoadedScriptCount() const override { return static_cast<int>(m_scripts.size()); }
    int RunningScriptCount() const override { return static_cast<int>(m_instances.size()); }
    int LoadScripts(const ScriptValue& text) override;
    int StartScript(const ScriptValue& name, const ScriptValue& params) override;

    // Runs an instance until it ends (10000), waits (11000), fails (13000) or stops (14000).
    virtual int Run(Script& instance);
    // Resolves the pending call of an instance.
    virtual int CallFunction(Script& caller);
    // Functions of the game, through the game hook; 15000 when it does not know the name.
    virtual int GameFunction(Script& caller);
    // Shows a text to the player (engine event 88).
    virtual void ReportError(const ScriptValue& text);
    // Shows the call error of a code (1 too few arguments, 10 failed, 20 bad argument, 30 serial
    // call broken) and answers 13000.
    virtual int ReportParamError(Script& caller, int code);

    // Loading.
    // The next block from "脚本开始" through the ";" after "脚本结束"; an untyped empty value and an
    // unchanged position when there is none.
    ScriptValue NextBlock(const ScriptValue& text, std::size_t& pos) const;
    // Removes every "//" comment outside double quotes through its line feed (or the block's end).
    static void StripComments(std::string& block);
    // The flat statement form of one block, or an untyped empty value after a reported error.
    ScriptValue Precompile(const ScriptValue& block);
    // The statements of "name = expression" or of an expression alone; an untyped empty value
    // after a reported error.
    ScriptValue CompileStatement(std::string_view text);
    // The statements that leave the value of an expression (ending in ";") as the first entry of
    // the parameter list; an empty text when it cannot be compiled.
    ScriptValue CompileExpression(const ScriptValue& expression);

    // Built-ins.
    int CallBuiltin(Script& caller);
    int CallSystemFunction(Script& caller);
    int CallCreateFunction(Script& caller);
    int CallEntityFunction(Script& caller);
    int CallResourceFunction(Script& caller);
    void EnableCreateFunctions() { m_groups |= builtin_group::kCreate; }
    void EnableEntityFunctions() { m_groups |= builtin_group::kEntity; }
    void EnableResourceFunctions() { m_groups |= builtin_group::kResource; }
    std::uint32_t EnabledGroups() const { return m_groups; }

    // Inspection.
    const Script* FindScript(std::string_view name) const;
    Script* FindInstance(std::int32_t id);
    const VariableMap& Globals() const { return m_globals; }
    std::int32_t LastInstanceId() const { return m_last_id; }
    // The statements one run may execute (kStatementBudget unless set).
    void SetStatementBudget(long statements) { m_budget_per_run = statements; }
    // What the resource manager feeds: each text is compiled once, and a text that fails to
    // compile is refused with its error shown, never as a missing resource.
    engine::ScriptTextTarget& ResourceFeed() override { return m_feed; }

private:
    class Feed final : public engine::ScriptTextTarget
    {
    public:
        explicit Feed(ScriptEngine& engine) : m_engine(engine) {}
        int LoadScripts(const ScriptValue& text) override;

    private:
        ScriptEngine& m_engine;
        std::map<std::string, int, std::less<>> m_loaded;
    };

    // Runs.
    Script* NewInstance(const Script& compiled);
    int Finished(Script& instance);
    int Failed(Script& instance);
    int Abort(Script& instance, std::string message);
    int ChainLength(const Script& instance);
    void Schedule(std::int32_t event, std::int32_t instance_id, int delay_ms);

    // Expression compiler.
    void ResetExprWork();
    bool PushOperator(const ExprToken& token);
    bool EmitToken(const ExprToken& token);
    static bool PopsBefore(const ExprToken& stacked, const ExprToken& incoming);
    std::string NewTemp() const;
    bool EmitStatements(std::string& out);

    // Precompiler.
    bool CompileCondition(std::string_view block, std::size_t from, std::string& out, std::size_t& end);
    bool CompileFor(std::string_view block, std::size_t from, std::string& out, std::size_t& end);
    bool CompileExpressionStatement(std::string_view block, std::size_t from, std::string& out,
                                    std::size_t& end);
    bool CompileStatementInto(std::string_view text, std::string& out);
    void ReportReaderFailure(const std::string& message, const char* fallback, std::string_view rest);

    // Built-ins by name.
    using Builtin = int (ScriptEngine::*)(Script&);
    struct BuiltinName
    {
        std::string_view name;
        Builtin run;
    };
    int CallFromTable(std::span<const BuiltinName> table, Script& caller);
    int WaitFunction(Script& caller);
    int ScreenSizeFunction(Script& caller);
    int ColourFunction(Script& caller);
    int RunScriptFunction(Script& caller);
    int TimeStampFunction(Script& caller);
    int PlaySoundFunction(Script& caller);
    int CreatePictureFunction(Script& caller);
    int CreatePlaneFunction(Script& caller);
    int AttachNew(Script& caller, engine::Entity& entity, int layer);
    // Whether `extra` more canvas pixels keep the scripts' planes within kMaxPlanePixels.
    bool PlanePixelsAllow(std::int64_t extra);
    int SetResourceDirFunction(Script& caller);
    int PreloadFunction(Script& caller);
    int OperateEntity(Script& caller);
    int ReadEntity(Script& caller);
    int LinkEntity(Script& caller);
    int UnlinkEntity(Script& caller);
    int OperatePicture(Script& caller);
    int DrawOnPlane(Script& caller);
    int OperatePlane(Script& caller);
    engine::Entity* FindEntityOfKind(Script& caller, int index, int kind);
    // The checks that open an entity function: at least two parameters and p0 an entity of the
    // kind (any kind for -1). 0 when they hold, else the 13000 of the reported error.
    int OpenEntityCall(Script& caller, int kind, engine::Entity*& entity);
    engine::FrameRect GetFrameRectByName(std::string_view name, int frame) const;
    // The caller's parameter list becomes the one value.
    static void ReturnValue(Script& caller, const ScriptValue& value);

    engine::GameCore& m_game;
    engine::ScriptGameHook* m_hook { nullptr };
    std::uint32_t m_groups { 0 };
    std::int32_t m_last_id { 0 };
    std::map<std::string, Script, std::less<>> m_scripts;
    std::map<std::int32_t, std::unique_ptr<Script>> m_instances; // by id, which is start order
    VariableMap m_globals;
    std::vector<ExprToken> m_operators;
    std::vector<ExprToken> m_output;
    std::vector<std::string> m_values;
    bool m_expr_overflow { false };
    int m_run_depth { 0 };
    long m_budget_per_run { kStatementBudget };
    long m_budget { kStatementBudget };
    std::vector<std::int32_t> m_planes; // the planes scripts made, for kMaxPlanePixels
    Feed m_feed { *this };
};

// The factory that the engine object calls (engine::CreateScriptManager): builds a manager,
// registers it with the core, feeds it from the process-wide resource manager and enables its
// three groups of built-ins.
engine::ScriptManagerPort* MakeScriptManager(engine::GameCore& core, engine::ScriptGameHook* hook);
// Installs MakeScriptManager as the engine's script-manager factory.
void InstallScriptManager();

} // namespace script
