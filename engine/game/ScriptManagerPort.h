#pragma once
// The seam between the engine object and the script manager. The engine creates one script
// manager at start-up (`CreateScriptManager`), registered with its core as a control object:
// from then on the core owns it and the manager receives its own wake-up events through its
// control record. The engine object attaches the manager's resource feed to the resource manager,
// which from then on hands it the text of every ".script" resource, and takes it away at shutdown
// before the core lets the manager go. The engine reads its two counters for the debug overlay; a
// host may start a script by name. Nothing needs to run per frame: a waiting script wakes through
// a timed effect of the core, whose completion event the core's frame pass delivers to the
// manager's control.
//
// Calls run one way: the engine reaches the interpreter only through these seams and the resource
// feed, and the interpreter calls the engine and the resource manager directly.
//
// The engine does not depend on the interpreter: the interpreter installs its factory
// (`SetScriptManagerFactory`, process-wide like the other engine ports); without one the engine
// runs without scripts and the counters read 0.
//
// Errors of a script reach the player as engine event `kScriptMessageEvent` (88), untargeted,
// whose data is an owned `std::string` of GBK rich-text markup for the engine's message box.
//
// User-interface thread only.

#include "engine/base/ScriptValue.h"
#include "engine/resources/ScriptTextTarget.h"

#include <cstdint>
#include <vector>

namespace engine {

class GameCore;

// Untargeted engine event with a message-box text; data: owned std::string.
inline constexpr std::int32_t kScriptMessageEvent = 88;

// What the engine object needs of the script manager.
class ScriptManagerPort
{
public:
    virtual ~ScriptManagerPort() = default;

    // Compiled scripts in the script table ("加载脚本").
    virtual int LoadedScriptCount() const = 0;
    // Instances in the running list ("运行脚本").
    virtual int RunningScriptCount() const = 0;
    // Compiles every script block of a text; the number of blocks found, or -1 (the error has been
    // shown).
    virtual int LoadScripts(const ScriptValue& text) = 0;
    // Starts a new instance of a compiled script with comma-separated parameters (empty: none) and
    // runs it until it ends (10000), waits (11000), fails (13000) or stops (14000).
    virtual int StartScript(const ScriptValue& name, const ScriptValue& params) = 0;
    // What the resource manager feeds with ".script" texts: each text is compiled once, and one
    // that does not compile is shown to the player, never taken for a missing resource.
    virtual ScriptTextTarget& ResourceFeed() = 0;
};

// How a game adds functions to the script language: a call whose name no built-in knows is offered
// here before the compiled scripts. The engine object implements it and passes it at creation;
// the manager borrows it for its whole life.
class ScriptGameHook
{
public:
    virtual ~ScriptGameHook() = default;

    // The call's name and its arguments; a function that returns values replaces `params` with
    // them. Answers 10500 (done), 13000 (failed; the hook has shown its message) or 15000 (not a
    // function of this game).
    virtual int GameFunction(const ScriptValue& name, std::vector<ScriptValue>& params) = 0;
};

// Builds the manager over the core, registers it with the core (which owns it from then on) and
// enables its built-in groups. Null when it cannot.
// `hook` may be null (no game functions).
using ScriptManagerFactory = ScriptManagerPort* (*)(GameCore& core, ScriptGameHook* hook);

// The process-wide factory; nullptr removes it.
void SetScriptManagerFactory(ScriptManagerFactory factory);
// The installed factory's manager, or nullptr when none is installed.
ScriptManagerPort* CreateScriptManager(GameCore& core, ScriptGameHook* hook);

} // namespace engine
