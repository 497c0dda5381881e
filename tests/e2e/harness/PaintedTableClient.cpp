// The table client with the table of view kind 1: the program's application whose table object
// is the base mahjong table (with this game's tile total, hand sizes, flower places and rule
// word), which the frame shows in the painted table view.
#include "table/app/CQuliApp.h"
#include "table/app/QuliProgram.h"
#include "table/base/CMJTableBase.h"
#include "table/scene/CQuliTableScene.h"

namespace {

class PaintedQuliTable final : public table::CMJTableBase
{
public:
    using CMJTableBase::CMJTableBase;
    std::uint32_t GetRuleFlags() const override { return table::CQuliTableScene::kRuleFlags; }
    int GetTileTotal() const override { return table::CQuliTableScene::kTileTotal; }
    int GetFlowerSlots() const override { return table::CQuliTableScene::kFlowerSlots; }
    int GetHandSlotCount() const override { return table::CQuliTableScene::kHandSlots; }
    int GetHandSize() const override { return table::CQuliTableScene::kHandSize; }
};

class PaintedQuliApp final : public table::CQuliApp
{
public:
    PaintedQuliApp() { ReplaceTableScene(std::make_unique<PaintedQuliTable>(*this, SceneHost())); }
};

} // namespace

int main(int argc, char** argv)
{
    return table::RunQuliProgram(argc, argv, [] { return std::make_unique<PaintedQuliApp>(); });
}
