/*
 * Keeps the installed factory pointer and creates script managers through it, answering null while
 * there is none.
 */
#include "engine/game/ScriptManagerPort.h"

namespace engine {

namespace {
ScriptManagerFactory g_factory = nullptr;
}

void SetScriptManagerFactory(ScriptManagerFactory factory)
{
    g_factory = factory;
}

ScriptManagerPort* CreateScriptManager(GameCore& core, ScriptGameHook* hook)
{
    return g_factory ? g_factory(core, hook) : nullptr;
}

} // namespace engine
