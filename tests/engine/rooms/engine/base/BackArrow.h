#pragma once
// The lowest room reaching the highest: the room check refuses it.

#include "engine/game/GameBase.h"
