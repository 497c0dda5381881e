// The game scene's left button: each press and release goes to the engine as it comes, noted first
// for the test hook with what the player saw at that moment (the clock's seconds and the lit claim
// buttons), so that an end-to-end test can tell a press in a claim window's last second from one
// that came after the clock had ended.

#include "table/scene/CQuliTableScene.h"

#include "table/core/HandDump.h"
#include "table/core/TextFormat.h"

#include <algorithm>
#include <string>

namespace table {

void CQuliTableScene::OnLButtonDown(int flags, int x, int y)
{
    note_left_button("press", x, y);
    CMJTableScene::OnLButtonDown(flags, x, y);
}

void CQuliTableScene::OnLButtonUp(int flags, int x, int y)
{
    note_left_button("release", x, y);
    CMJTableScene::OnLButtonUp(flags, x, y);
}

void CQuliTableScene::note_left_button(const char* what, int x, int y)
{
    if (!IsHandDumpOn())
        return;
    const std::string clock = m_clock_shown ? FormatText("%02d", std::clamp(GetSeconds(), 0, 99)) : "--";
    DumpStateForTest(FormatText("%s %d %d %s %s", what, x, y, clock.c_str(), LitClaimNames().c_str()));
}

} // namespace table
