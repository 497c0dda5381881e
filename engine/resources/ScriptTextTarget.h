#pragma once
// The seam through which the resource manager hands the text of every ".script" resource to the
// script manager. The manager lies above the engine and implements it; the engine object, which
// creates the manager, attaches it to the resource manager and takes it away again before the
// manager ends (`ResourceManager::SetTextObject`). The resource manager knows nothing else of it.

#include "engine/base/ScriptValue.h"

namespace engine {

class ScriptTextTarget
{
public:
    virtual ~ScriptTextTarget() = default;
    // Takes a script text (type tag text); −1 refuses it, which the resource manager treats as a
    // resource that cannot be loaded.
    virtual int LoadScripts(const ScriptValue& text) = 0;
};

} // namespace engine
