// The script manager's loading, instances, runs, events and error reports.

#include "script/ScriptEngine.h"

#include "engine/base/EngineLog.h"
#include "engine/core/ApplyParams.h"
#include "engine/core/GameCore.h"
#include "script/MessageText.h"
#include "script/ResultCodes.h"
#include "script/TextReaders.h"

#include <string>

namespace script {

namespace {

// Cuts script text into blocks, compiles them into a store by name and drives copies of them as
// numbered instances. Loading goes through NextBlock, StripComments, Precompile and SetSource.
// StartScript and OnEvent both lead to Run, which steps one instance until it ends, fails, waits
// or stops, and hands its pending calls to CallFunction. Finished and Failed destroy the instance
// and then resume or fail a parent that waits for it, so an instance reference must not be used
// after Run returns. Nested runs share one depth counter and one statement budget.
constexpr std::string_view kBlockStart = "脚本开始";
constexpr std::string_view kBlockEnd = "脚本结束";
// Level of the manager's timed effects among the engine's (cancel operations reach levels up to
// theirs).
constexpr int kApplyLevel = 2;

// The step of a timer that finishes at its first due step.
int FinishAtFirstStep(engine::Entity*, engine::ApplyParams*, engine::GameCore*, std::uint32_t)
{
    // The effect changes nothing itself; Schedule uses it only for the event that its parameters
    // carry.
    return 1;
}

// Counts a run's nesting; the outermost run starts a fresh statement budget.
class RunNesting
{
public:
    RunNesting(int& depth, long& budget, long fresh) : m_depth(depth)
    {
        // Only the step from 0 to 1 refills the budget, so a script that calls others cannot gain
        // statements by nesting.
        if (m_depth++ == 0)
            budget = fresh;
    }
    ~RunNesting() { --m_depth; }
    RunNesting(const RunNesting&) = delete;
    RunNesting& operator=(const RunNesting&) = delete;

private:
    // Refers to the engine's counter, not to the instance, so the destructor still works after Run
    // has destroyed its instance.
    int& m_depth;
};

} // namespace

ScriptEngine::ScriptEngine(engine::GameCore& core, engine::ScriptGameHook* hook) : m_game(core), m_hook(hook)
{
    m_operators.reserve(kOperatorStackSize);
    m_output.reserve(kOutputQueueSize);
    m_values.reserve(kValueStackSize);
}

ScriptEngine::~ScriptEngine() = default;

// ---- loading ----

ScriptValue ScriptEngine::NextBlock(const ScriptValue& text, std::size_t& pos) const
{
    // A failed search passes npos down to `c`, so one test covers a missing start, end or
    // semicolon, and `pos` moves only on success.
    const std::string_view all = text.text();
    const std::size_t a = FindText(all, kBlockStart, pos);
    // The end is looked for after the start, so that a stray end before it cannot cut the block.
    const std::size_t b = a == std::string_view::npos ? a : FindText(all, kBlockEnd, a);
    const std::size_t c = b == std::string_view::npos ? b : FindText(all, ";", b);
    if (c == std::string_view::npos)
        return ScriptValue();
    ScriptValue block;
    block.AssignText(all.substr(a, c + 1 - a));
    pos = c + 1;
    return block;
}

void ScriptEngine::StripComments(std::string& block)
{
    // Quotes inside a comment do not count, because the comment is erased before they are read.
    bool quoted = false;
    std::size_t i = 0;
    while (i < block.size()) {
        const char c = block[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '/' && i + 1 < block.size() && block[i + 1] == '/') {
            const std::size_t line_end = block.find('\n', i);
            block.erase(i, line_end == std::string::npos ? std::string::npos : line_end + 1 - i);
            // `i` stays put because the next line has moved up to it and may start with a comment
            // too. The line feed goes as well: "a//b", line feed, "c" becomes "ac".
            continue;
        }
        i += CharLength(block, i);
    }
}

// Answers the number of blocks found, 0 for a text without any, or -1 at the first block that
// fails. Duplicates count too, and scripts stored before a failure stay loaded.
int ScriptEngine::LoadScripts(const ScriptValue& text)
{
    std::size_t pos = 0;
    int count = 0;
    for (;;) {
        ScriptValue block = NextBlock(text, pos);
        if (block.type() == ScriptType::None)
            return count;
        ++count;
        std::string body = block.text();
        StripComments(body);
        ScriptValue source;
        source.AssignText(body);
        ScriptValue flat = Precompile(source);
        if (flat.type() == ScriptType::None)
            return -1;
        Script compiled(&m_globals);
        if (!compiled.SetSource(flat)) {
            ReportError(compiled.ErrorText());
            return -1;
        }
        // The first script of a name wins; a later one is dropped without a message.
        m_scripts.try_emplace(compiled.Name().text(), std::move(compiled));
    }
}

int ScriptEngine::Feed::LoadScripts(const ScriptValue& text)
{
    // The key is the whole text, so feeding a failed text again answers the stored 0 without
    // compiling it or showing its error twice.
    auto known = m_loaded.find(text.text());
    if (known != m_loaded.end())
        return known->second;
    const int count = m_engine.LoadScripts(text);
    // A text that does not compile has shown its error; it is not a missing resource.
    const int answer = count < 0 ? 0 : count;
    m_loaded.emplace(text.text(), answer);
    return answer;
}

const Script* ScriptEngine::FindScript(std::string_view name) const
{
    auto it = m_scripts.find(name);
    return it == m_scripts.end() ? nullptr : &it->second;
}

// Ids start at 1, so 0 finds nothing. Callers look instances up by id because one may have been
// destroyed in the meantime.
Script* ScriptEngine::FindInstance(std::int32_t id)
{
    auto it = m_instances.find(id);
    return it == m_instances.end() ? nullptr : it->second.get();
}

// ---- instances and runs ----

Script* ScriptEngine::NewInstance(const Script& compiled)
{
    // Waiting and queued instances count towards the limit as well as running ones.
    if (m_instances.size() >= kMaxInstances)
        return nullptr;
    auto instance = std::make_unique<Script>(compiled);
    instance->SetId(++m_last_id);
    Script* raw = instance.get();
    m_instances.emplace(raw->Id(), std::move(instance));
    return raw;
}

int ScriptEngine::StartScript(const ScriptValue& name, const ScriptValue& params)
{
    const Script* compiled = FindScript(name.text());
    if (!compiled) {
        ReportError(
            TextValue(FillMessage("<break;break;>   脚本运行错误,%s不存在!<break;break>", { name.text() })));
        return result::kError;
    }
    Script* instance = NewInstance(*compiled);
    if (!instance) {
        ReportError(TextValue(FillMessage("<break;break;>   脚本%s无法启动,运行的脚本已达上限!<break;break>",
                                          { name.text() })));
        return result::kError;
    }
    // With an empty text the instance keeps the parameters it copied from the compiled script.
    if (!params.text().empty()) {
        instance->ClearParams();
        instance->SplitParams(params.text());
    }
    return Run(*instance);
}

// Steps the instance in a loop and gives the outcome as a result code. On an end or an error the
// instance is already destroyed when this returns; on a wait it stays in the map for OnEvent or
// Finished to resume.
int ScriptEngine::Run(Script& instance)
{
    RunNesting nesting(m_run_depth, m_budget, m_budget_per_run);
    if (m_run_depth > kMaxCallDepth)
        return Abort(instance, FillMessage("脚本%s调用层次过深,已中止!", { instance.Name().text() }));
    instance.SetState(InstanceState::Running);
    for (;;) {
        // With a budget of 3, three steps run and the fourth attempt aborts. A wait that unwinds
        // to the outermost run gives a fresh budget on waking.
        if (--m_budget < 0)
            return Abort(instance, FillMessage("脚本%s执行的语句过多,已中止!", { instance.Name().text() }));
        const int r = instance.Step();
        if (r == result::kError) {
            ReportError(instance.ErrorText());
            return Failed(instance);
        }
        if (r == result::kCallPending) {
            const int c = CallFunction(instance);
            // The function that suspended the instance has already set which kind of wait it is
            // in, so the state is left alone here.
            if (c == result::kSuspended)
                return c;
            if (c == result::kStopped) {
                instance.SetState(InstanceState::Stopped);
                return c;
            }
            if (c == result::kError) {
                // The call has shown its own message; the instance's error text follows it.
                ReportError(instance.ErrorText());
                return Failed(instance);
            }
            continue;
        }
        if (r == result::kEnded)
            return Finished(instance);
        if (r == result::kStopped) {
            instance.SetState(InstanceState::Stopped);
            return r;
        }
    }
}

// Hands the results to the parent, destroys the instance and resumes a parent that waits for it.
int ScriptEngine::Finished(Script& instance)
{
    // The id and the results are taken before the erase, which frees the instance. The parent
    // pointer stays valid, since erasing one map entry leaves the others in place.
    const std::int32_t id = instance.Id();
    Script* parent = FindInstance(instance.ParentId());
    if (parent)
        parent->SplitParams(instance.JoinParams().text());
    m_instances.erase(id); // `instance` is gone from here on
    // A parent still inside CallFunction is not in WaitingCall and goes on by itself when the
    // callee's Run returns; without this test it would be run twice.
    if (parent && parent->WaitedId() == id && parent->State() == InstanceState::WaitingCall) {
        parent->SetWaitedId(0);
        Run(*parent);
    }
    return result::kEnded;
}

// Destroys a failed instance; a parent that waits for it fails in turn.
int ScriptEngine::Failed(Script& instance)
{
    const std::int32_t id = instance.Id();
    Script* parent = FindInstance(instance.ParentId());
    m_instances.erase(id);
    // Climbs the waiting chain: if A waits for B and B for C, a failure of C reports and destroys
    // B, then A. A parent still inside CallFunction fails through the error code instead.
    if (parent && parent->WaitedId() == id && parent->State() == InstanceState::WaitingCall) {
        parent->SetWaitedId(0);
        ReportParamError(*parent, 30);
        Failed(*parent);
    }
    return result::kError;
}

int ScriptEngine::Abort(Script& instance, std::string message)
{
    instance.SetError(message);
    ReportError(instance.ErrorText());
    return Failed(instance);
}

int ScriptEngine::ChainLength(const Script& instance)
{
    int length = 1;
    // Counts the instance itself and its ancestors, and stops one past the limit, so the walk is
    // bounded.
    for (Script* p = FindInstance(instance.ParentId()); p && length <= kMaxCallDepth;
         p = FindInstance(p->ParentId()))
        ++length;
    return length;
}

void ScriptEngine::Schedule(std::int32_t event, std::int32_t instance_id, int delay_ms)
{
    // The event carries an owned copy of the id, not a pointer, because the instance may be gone
    // when the effect finishes. A negative delay counts as 0.
    engine::ApplyParams params;
    engine::InitApplyParams(&params, m_game.GameClock(), delay_ms > 0 ? delay_ms : 0, event,
                            engine::EventData::Owned(std::make_unique<std::int32_t>(instance_id)),
                            GetControlId());
    m_game.AddApply(0, std::move(params), &FinishAtFirstStep, 0, 0, 0, kApplyLevel);
}

int ScriptEngine::OnEvent(const engine::GameEvent* event)
{
    if (!event || (event->type != kWaitDoneEvent && event->type != kParallelStartEvent))
        return 1;
    const std::int32_t* id = event->data.as<std::int32_t>();
    Script* instance = id ? FindInstance(*id) : nullptr;
    // The state must match the event, so a late or repeated event cannot resume an instance that
    // is running or waiting for something else.
    const InstanceState expected =
        event->type == kWaitDoneEvent ? InstanceState::WaitingTime : InstanceState::Queued;
    if (!instance || instance->State() != expected) {
        engine::WriteDailyLog("脚本事件%d:实例%d不存在或不在等待,已忽略", event->type, id ? *id : 0);
        return 0;
    }
    Run(*instance);
    return 0;
}

void ScriptEngine::ReportError(const ScriptValue& text)
{
    m_game.SendEvent(0, engine::kScriptMessageEvent,
                     engine::EventData::Owned(std::make_unique<std::string>(text.text())),
                     engine::post_mode::kDeliverNow);
}

// ---- the factory ----

engine::ScriptManagerPort* MakeScriptManager(engine::GameCore& core, engine::ScriptGameHook* hook)
{
    auto owned = std::make_unique<ScriptEngine>(core, hook);
    // The raw pointer is taken before ownership moves to the core; it is used only if registration
    // succeeds.
    ScriptEngine* manager = owned.get();
    if (!core.RegisterControlObject(std::move(owned)))
        return nullptr;
    manager->EnableCreateFunctions();
    manager->EnableEntityFunctions();
    manager->EnableResourceFunctions();
    return manager;
}

void InstallScriptManager()
{
    engine::SetScriptManagerFactory(&MakeScriptManager);
}

} // namespace script
