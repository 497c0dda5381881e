#pragma once
// A pane reaching the dialogs, a room beside it: the room check refuses it.

#include "table/dialogs/CGameSetDlg.h"
