#pragma once
// A table view naming the engine-drawn scene, which the frame's room sees only as TableScene in
// the base table's room: the room check refuses it, though the scene lies lower.

#include "table/scene/CQuliTableScene.h"
