// The scene's side of the test hook that notes where the player would click (HandDump.h): the
// boxes of the start button, the lit claim buttons, 确定 under the result and the own tiles, from
// the entities the hit test uses, turned into the view's pixels. Nothing is gathered unless the
// hook writes.

#include "table/scene/CMJTableScene.h"

#include "engine/core/ControlRecord.h"
#include "engine/core/HandlerSlot.h"
#include "engine/entities/DisplayList.h"
#include "engine/entities/Entity.h"
#include "engine/mouse/MouseControl.h"
#include "table/core/HandDump.h"

#include <algorithm>
#include <array>
#include <string>

namespace table {

namespace {

// The entity's box as its display layer shows it on the screen.
ScreenBox screen_box(const engine::DisplayList& list, const engine::Entity& entity)
{
    // Both corners go through the same display layer, so the box follows whatever offset that
    // layer has on the screen.
    const int layer = entity.GetDisplayLayer();
    const engine::Point top_left = list.WorldToScreen(layer, entity.GetLeft(), entity.GetTop());
    const engine::Point bottom_right = list.WorldToScreen(layer, entity.GetRight(), entity.GetBottom());
    return ScreenBox { top_left.x, top_left.y, bottom_right.x, bottom_right.y };
}

} // namespace

// A null or hidden entity writes nothing, so callers can pass the result of GetEntity unchecked.
void CMJTableScene::DumpPlace(std::string_view name, const engine::Entity* entity)
{
    if (IsHandDumpOn() && entity && entity->GetShown())
        DumpPlaceForTest(name, screen_box(GetDisplayList(), *entity));
}

// Joins two entities into one box by taking the outermost edge on each side, so it does not matter
// which of the two lies further left or higher. Both must be shown; one alone gives no box.
void CMJTableScene::DumpPlaceSpan(std::string_view name, const engine::Entity* first,
                                  const engine::Entity* last)
{
    if (!IsHandDumpOn() || !first || !last || !first->GetShown() || !last->GetShown())
        return;
    const ScreenBox a = screen_box(GetDisplayList(), *first);
    const ScreenBox b = screen_box(GetDisplayList(), *last);
    DumpPlaceForTest(name, ScreenBox { std::min(a.left, b.left), std::min(a.top, b.top),
                                       std::max(a.right, b.right), std::max(a.bottom, b.bottom) });
}

// Takes the box from the picture's size around the sprite's current position, which is treated as
// its centre, and not from the entity's own edges as screen_box does.
void CMJTableScene::DumpWinStamp(int seat)
{
    if (!IsHandDumpOn() || !IsSeat(seat))
        return;
    const engine::Entity* sprite = GetEntity(m_win_stamps[static_cast<std::size_t>(seat)].sprite);
    if (!sprite || !sprite->GetShown())
        return;
    const engine::FrameRect r = GetFrameRect(m_common_pictures.hu, 0);
    const engine::EntityTransform at = sprite->GetState();
    const int layer = sprite->GetDisplayLayer();
    // Half the size is rounded up, so an odd picture is not cut: a width of 61 gives 31 on each
    // side, a width of 60 gives 30.
    const engine::Point top_left =
        GetDisplayList().WorldToScreen(layer, at.x - (r.width + 1) / 2, at.y - (r.height + 1) / 2);
    const engine::Point bottom_right =
        GetDisplayList().WorldToScreen(layer, at.x + (r.width + 1) / 2, at.y + (r.height + 1) / 2);
    DumpPlaceForTest("win-" + std::to_string(seat),
                     ScreenBox { top_left.x, top_left.y, bottom_right.x, bottom_right.y });
}

// The index is the ClaimKind value, so the names must stay in the order of that enum. Zero and
// numbers outside the table give an empty name.
std::string_view CMJTableScene::ClaimPlaceName(int button)
{
    static constexpr std::array<std::string_view, 6> kNames { "", "pong", "kong", "chow", "hu", "pass" };
    return button > 0 && button < static_cast<int>(kNames.size()) ? kNames[static_cast<std::size_t>(button)]
                                                                  : std::string_view {};
}

// Joins the names of the lit buttons with '+' in ClaimKind order: pong and pass lit give
// "pong+pass", none lit gives "-".
std::string CMJTableScene::LitClaimNames() const
{
    std::string names;
    for (int button = static_cast<int>(ClaimKind::Pong); button <= static_cast<int>(ClaimKind::Pass); ++button) {
        if (!IsClaimButtonLit(static_cast<ClaimKind>(button)))
            continue;
        if (!names.empty())
            names += '+';
        names += ClaimPlaceName(button);
    }
    return names.empty() ? "-" : names;
}

void CMJTableScene::DumpStartPlace()
{
    if (m_start_button)
        DumpPlace("start", GetEntity(m_start_button->GetEntityId()));
}

// The look button counts as a place to click only while the host is in look-on mode, even if its
// sprite is shown.
void CMJTableScene::DumpLookPlace()
{
    if (m_look_button && Host().IsLookOn())
        DumpPlace("look", GetEntity(m_look_button->GetEntityId()));
}

void CMJTableScene::DumpOwnTiles()
{
    if (!IsHandDumpOn())
        return;
    bool playable = false;
    std::vector<PlacedTile> tiles;
    // Controls count from 1, because 0 stands for "no control" in a pool slot and "no entry" in
    // m_control_entry.
    for (int c = 1; c <= kControls; ++c) {
        engine::ControlRecord* control = m_tile_controls[static_cast<std::size_t>(c)];
        const int entry = m_control_entry[static_cast<std::size_t>(c)];
        const engine::Entity* sprite = control ? GetEntity(control->GetEntityId()) : nullptr;
        // An entry of 0 is a control that ReleaseSpritePool has unbound; the upper bound keeps the
        // index inside m_pool.
        if (!sprite || !sprite->GetShown() || entry <= 0 || entry >= kSpritePoolEntries)
            continue;
        const engine::HandlerSlot* click = control->GetHandler(engine::mouse_event::kClick);
        // One tile whose click posts the play code is enough to report the whole hand as playable.
        playable = playable || (click && click->code == scene_event::kTileClickPlay);
        tiles.push_back(PlacedTile { m_pool[static_cast<std::size_t>(entry)].tile,
                                     screen_box(GetDisplayList(), *sprite) });
    }
    // Written even when no tile was found, so an empty hand is reported as such.
    DumpOwnTilesForTest(playable, tiles);
}

} // namespace table
