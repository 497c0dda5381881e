// The game scene's auto-play (托管): on every second tick of the turn clock while auto-play is on,
// one step of the decision in AutoPlayDecision, carried out through the same buttons and actions
// a player uses.

#include "table/scene/CQuliTableScene.h"

#include "engine/base/EngineLog.h"
#include "table/core/GameSettings.h"

namespace table {

void CQuliTableScene::LoadAIWeights()
{
    m_weights = GameSettings(Services().GetIniPath()).ReadAIWeights();
}

int CQuliTableScene::ChooseDiscard() const
{
    return AutoPlayDecision(*this, m_weights).ChooseDiscard();
}

void CQuliTableScene::AutoPlayStep()
{
    auto lit = [&](ClaimKind kind) { return IsClaimButtonLit(kind); };
    const AutoPlayView view { .onlooker = Host().IsLookOn() != 0,
                              .point_to = PW_GetPointTo(),
                              .win_lit = lit(ClaimKind::Win),
                              .kong_lit = lit(ClaimKind::Kong),
                              .pong_lit = lit(ClaimKind::Pong),
                              .pass_lit = lit(ClaimKind::Pass),
                              .has_drawn_tile = HasDrawnTile(kOwnSeat) != 0 };
    // A kong that waits for a robber is repeated when its window closes; until then nothing else.
    if (view.onlooker || IsKongWaiting() || (view.point_to != kOwnDirection && !view.pass_lit))
        return;
    if (++m_auto_counter < std::max(m_auto_step_divisor, 1))
        return;
    m_auto_counter = 0;
    for (AutoPlayMove move : PlanAutoPlayStep(view)) {
        switch (move) {
        case AutoPlayMove::None:
            return;
        case AutoPlayMove::Win:
            OnHuCommand();
            return;
        case AutoPlayMove::KongOnDiscard:
            OnKongButton();
            return;
        case AutoPlayMove::Pong:
            OnPongButton();
            return;
        case AutoPlayMove::OwnKong: {
            OnKongButton();
            const OwnKongChoice kong = AutoPlayDecision(*this, m_weights).ChooseOwnKong();
            if (kong.kind == OwnKongKind::NoCandidate)
                break; // no tile to kong with: 过 or the discard, as without the kong
            bool laid = false;
            if (kong.kind == OwnKongKind::Concealed)
                laid = DoConcealedKong(kong.tile);
            else if (kong.kind == OwnKongKind::Upgrade)
                laid = DoUpgradeKong(kong.tile);
            else
                return;
            // A kong made ends the step: its replacement tile may win or kong again; one that waits
            // for a robber's answer is repeated when the window closes, with nothing sent before.
            if (laid || IsKongWaiting())
                return;
            break;
        }
        case AutoPlayMove::Pass:
            OnPassButton();
            return;
        case AutoPlayMove::Discard: {
            const int place = ChooseDiscard();
            if (place < 0)
                return;
            const TileId tile = hand(kOwnSeat)[static_cast<std::size_t>(place)].nTile;
            if (IsFlowerTile(tile))
                DoFlower(place);
            else
                DoDiscard(place);
            return;
        }
        }
    }
}

} // namespace table
