#pragma once
// The connection's room reaching the engine-drawn scene above it: the room check refuses it.

#include "table/scene/CQuliTableScene.h"
