#pragma once
// The resource manager's room reaching the platform's Qt part and the interpreter above the engine:
// the room check refuses both.

#include "platform/qt/GbkQt.h"
#include "script/ScriptEngine.h"
