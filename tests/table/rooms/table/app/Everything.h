#pragma once
// The top room reaching every other one: the room check lets it.

#include "table/base/CMJTableBase.h"
#include "table/dialogs/AppDialogs.h"
#include "table/frame/CMainFrame.h"
#include "table/panes/CMJOperateView.h"
#include "table/scene/CQuliTableScene.h"
