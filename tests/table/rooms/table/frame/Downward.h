#pragma once
// The frame's room reaching its own room and the lower ones it builds on: the room check lets it.

#include "table/base/TableScene.h"
#include "table/core/CMJTableConfig.h"
#include "table/frame/MJFrameHost.h"
#include "table/net/CMJGameConnect.h"
#include "table/panes/SkinnedPane.h"
