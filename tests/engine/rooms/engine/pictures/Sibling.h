#pragma once
// Pictures reaching text, a room beside it: the room check refuses it.

#include "engine/text/TextStyle.h"
