#pragma once
// The engine object's room reaching its own room, lower ones and the platform: the room check
// lets it.

#include "engine/base/EngineLog.h"
#include "engine/game/GameBase.h"
#include "engine/mouse/MouseControl.h"
#include "platform/Gbk.h"
