#pragma once
// The engine object's room reaching its own room and lower ones: the room check lets it.

#include "engine/base/EngineLog.h"
#include "engine/game/GameBase.h"
#include "engine/mouse/MouseControl.h"
