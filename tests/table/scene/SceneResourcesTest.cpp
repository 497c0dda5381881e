// The scene's pictures and objects: folders and settings, the large-tile choice by screen width,
// a skin change that swaps table pictures only, the fatal path of a missing picture, a folder too
// long for a base path, and the objects InitGameData creates with their layers, links, parking and
// alphas.

#include "SceneFixture.h"

#include "engine/base/MessageSink.h"
#include "engine/entities/DisplayList.h"
#include "engine/game/ButtonFrame.h"
#include "platform/Gbk.h"
#include "table/core/GameSettings.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace scenetest {
namespace {

class SceneResourcesTest : public SceneFixture
{
protected:
    const engine::ImageRes* Image(std::int32_t id) { return engine::ResourceManager::Instance().GetRes(id); }
    std::string Path(std::int32_t id)
    {
        const engine::ResEntry* entry = engine::ResourceManager::Instance().GetById(id);
        return entry ? entry->path : std::string {};
    }
};

TEST_F(SceneResourcesTest, WithoutASettingsFileTheClassicStyleIsLoaded)
{
    Start();
    const std::string program = std::string(QULI_SHARE_DIR) + "/";
    EXPECT_EQ(scene->SkinName(), "Classic");
    EXPECT_EQ(scene->SkinFolder(), program + "skins/Classic/");
    EXPECT_EQ(scene->SoundFolder(), program + "sound/Classic/");
    EXPECT_EQ(scene->Core().GetAudio().GetSoundDir(), program + "sound/Classic/");
    EXPECT_EQ(Path(scene->Common().buff), program + "skins/Common/buff.bmp");
    EXPECT_EQ(Path(scene->Pictures().large), program + "skins/Classic/mj_large1024.bmp");
    EXPECT_EQ(scene->GetMusicFlag(), 0);
    EXPECT_EQ(scene->GetRobotFlag(), 0);
    EXPECT_EQ(scene->GetAutoStepDivisor(), 2);
    // Names are the labels plus the image kind.
    EXPECT_EQ(engine::ResourceManager::Instance().FindByName("正面大图.imge"), scene->Pictures().large);
    EXPECT_EQ(engine::ResourceManager::Instance().FindByName("骰子12.imge"), scene->Common().dice[11]);
    // The cloth is the display list's background.
    EXPECT_EQ(scene->GetDisplayList().BackgroundModeValue(),
              static_cast<int>(engine::BackgroundMode::Stretched));
}

TEST_F(SceneResourcesTest, TheLargeTileFollowsTheScreenWidth)
{
    struct Case
    {
        int width;
        const char* file;
        int tile_width;
        int tile_height;
    };
    for (const Case c :
         { Case { 800, "mj_large800.bmp", 42, 60 }, Case { 801, "mj_large1024.bmp", 54, 77 } }) {
        table_host.screen_width = c.width;
        scene->LoadTableResources("Classic");
        EXPECT_NE(Path(scene->Pictures().large).find(c.file), std::string::npos) << c.width;
        EXPECT_EQ(scene->GetTileMetrics().large.width, c.tile_width);
        EXPECT_EQ(scene->GetTileMetrics().large.height, c.tile_height);
        EXPECT_EQ(Image(scene->Pictures().large)->width, 47 * c.tile_width);
    }
}

TEST_F(SceneResourcesTest, SettingsChooseTheStyleAndTheFlags)
{
    {
        std::ofstream ini(services.ini);
        ini << "[SKIN]\nStyle0=Classic\nStyle1=Ocean\nStyle2=Classic\nDefault=1\n[GAMESET]\nMusic=1\n[AI]"
               "\nbn_Robot=1\n";
    }
    Start();
    EXPECT_EQ(scene->SkinName(), "Ocean");
    EXPECT_EQ(scene->GetStyleIndex(), 1);
    EXPECT_EQ(scene->GetMusicFlag(), 1);
    EXPECT_EQ(scene->GetRobotFlag(), 1);
    // Seated and not resuming: the start state presses start and turns auto-play on by itself,
    // then starts the music.
    scene->calls.clear();
    scene->OnStart2();
    EXPECT_EQ(scene->CallsOf("O").front(), "OnStartButton");
    EXPECT_TRUE(scene->Called("ToggleAutoPlay"));
    EXPECT_EQ(scene->calls.back(), "ToggleMusic");
    // Shutdown writes the style index and the music flag back.
    scene->SaveSettings();
    const table::SceneSettings saved = table::GameSettings(services.ini).ReadSceneSettings();
    EXPECT_EQ(saved.style_index, 1);
    EXPECT_EQ(saved.music, 1);
}

TEST_F(SceneResourcesTest, ASkinChangeSwapsTheTablePicturesOnly)
{
    Start();
    scene->ClearTable();
    scene->SetHand(3, { 0, 4, 8 });
    scene->ShowHandTiles(3);
    const table::CommonPictures common = scene->Common();
    const table::TablePictures before = scene->Pictures();
    const std::int32_t face = scene->ClockFace();
    const std::int32_t bound = scene->Hand(3)[1].nObject;
    const auto classic_pixels = Image(before.large)->pixels;

    scene->LoadTableResources("Ocean");
    EXPECT_EQ(scene->SkinName(), "Ocean");
    EXPECT_NE(Path(scene->Pictures().large).find("skins/Ocean/"), std::string::npos);
    EXPECT_NE(Path(common.buff).find("skins/Common/"), std::string::npos);
    EXPECT_EQ(scene->Common().buff, common.buff);
    // Same names, same ids: the sprites already bound draw the new style's pictures.
    EXPECT_EQ(scene->Pictures().large, before.large);
    EXPECT_NE(Image(before.large)->pixels, classic_pixels);
    EXPECT_EQ(scene->ClockFace(), face);
    EXPECT_EQ(scene->Hand(3)[1].nObject, bound);
    EXPECT_EQ(scene->SoundFolder().substr(scene->SoundFolder().size() - 12), "sound/Ocean/");
}

TEST_F(SceneResourcesTest, AMissingPictureEndsTheProgramWithItsMessage)
{
    // A copy of the program folder without one table picture.
    const std::filesystem::path program = dir / "program";
    std::filesystem::create_directories(program);
    std::filesystem::copy(std::filesystem::path(QULI_SHARE_DIR) / "skins", program / "skins",
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(program / "sound" / "Classic");
    std::filesystem::remove(program / "skins" / "Classic" / "mj_back1.bmp");
    table_host.program = program;
    struct Boxes final : engine::MessageSink
    {
        std::vector<std::string> texts;
        void show_message(std::string_view text, std::string_view, engine::MessageIcon) override
        {
            texts.emplace_back(text);
        }
    } boxes;
    engine::SetMessageSink(&boxes);
    engine::ResourceManager& resources = engine::ResourceManager::Instance();
    int exit_code = -1;
    resources.SetExitFunction([&](int code) {
        exit_code = code;
        throw std::runtime_error("ended");
    });
    EXPECT_THROW(scene->LoadTableResources("Classic"), std::runtime_error);
    resources.SetExitFunction(nullptr);
    engine::SetMessageSink(nullptr);
    EXPECT_EQ(exit_code, engine::ResourceManager::kFatalExitCode);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("mj_back1.bmp"), std::string::npos);
    EXPECT_NE(boxes.texts[0].find("未能正确的载入,请重新下载游戏!"), std::string::npos);
}

TEST_F(SceneResourcesTest, AFolderTooLongForABasePathIsLoggedAndCutBetweenCharacters)
{
    // Double-byte characters so that the base path's last byte falls inside one of them.
    std::string deep = "/x";
    while (deep.size() < engine::ResourceManager::kBasePathBytes)
        deep += "\xD6\xD0";
    table_host.program = deep;
    tabletest::RecordingLog log;
    scene->SetSkinFolder("Classic");
    scene->SetSoundFolder("Classic");
    EXPECT_EQ(
        std::count_if(log.lines.begin(), log.lines.end(),
                      [](const std::string& line) { return line.find("资源路径过长") != std::string::npos; }),
        2);
    for (const std::string& folder : { scene->SkinFolder(), scene->SoundFolder() }) {
        EXPECT_LT(folder.size(), engine::ResourceManager::kBasePathBytes);
        EXPECT_EQ(gbk::cut_length(folder, folder.size()), folder.size()) << "a character split at the end";
    }
}

TEST_F(SceneResourcesTest, InitGameDataCreatesTheObjectsParkedWithTheirLayersAndLinks)
{
    // No game runs yet (the wind marks stay hidden); chow is allowed (the bar has its fifth slot).
    services.running = 0;
    config.Block().summary.chi_allowed = 1;
    Start();
    table::CMJTableScene& s = *scene;
    // The pool: 336 sprites on display layer 2, hidden while no record holds them.
    s.ReleaseSpritePool();
    for (int i = 1; i <= 336; ++i) {
        engine::Entity* sprite = s.EntrySprite(i);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->GetDisplayLayer(), 2);
        EXPECT_EQ(sprite->GetShown(), 0);
    }
    EXPECT_EQ(engine::SpriteEntity(*s.EntrySprite(336)).Data()->source_x, 46 * 54); // never bound yet
    EXPECT_NE(s.MovingTile(), 0);
    for (int c = 1; c <= 31; ++c) {
        ASSERT_NE(s.TileControl(c), nullptr);
        EXPECT_EQ(s.TileControl(c)->GetEntityId(), 0);
    }
    // The clock face parks at -500, -500 with its hand and two digits linked to it.
    engine::Entity* face = Entity(s.ClockFace());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetLayer(), 5000);
    EXPECT_EQ(face->GetX(), -500);
    ASSERT_EQ(face->GetLinkCount(), 3u);
    EXPECT_EQ(face->GetLink(0)->flags, 0x1802Eu);
    EXPECT_EQ(face->GetChild(0)->GetLayer(), 5001);
    EXPECT_EQ(face->GetChild(1)->GetX(), -504);
    EXPECT_EQ(face->GetChild(2)->GetX(), -496);
    // Plates turned 270, 0, 90, 0 with ten hidden icons each on layer 2001.
    const double angles[4] = { 270.0, 0.0, 90.0, 0.0 };
    for (int seat = 0; seat < 4; ++seat) {
        engine::Entity* plate = Entity(s.Plate(seat).plane);
        ASSERT_NE(plate, nullptr);
        EXPECT_EQ(plate->GetLayer(), 2000);
        EXPECT_DOUBLE_EQ(plate->GetAngle(), angles[seat]);
        EXPECT_EQ(plate->GetLinkCount(), 10u);
        EXPECT_EQ(plate->GetLink(0)->flags, 0x18022u);
        EXPECT_EQ(plate->GetChild(0)->GetLayer(), 2001);
    }
    // Wind marks at alpha 0.7, hidden, cut from dnxb.png.
    for (int k = 0; k < 4; ++k) {
        engine::Entity* mark = Entity(s.WindMark(k));
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->GetLayer(), 30);
        EXPECT_DOUBLE_EQ(mark->GetAlpha(), 0.7);
        EXPECT_EQ(mark->GetShown(), 0);
        EXPECT_EQ(engine::SpriteEntity(*mark).Data()->source_x, 59 * k);
    }
    EXPECT_EQ(s.Buff(1).name, "庄家");
    EXPECT_EQ(s.Buff(1).rect.width, 30);
    // Claim buttons at rest: alpha 0.8 on display layer 4, cells of PGCHG.png in 碰 杠 吃 胡 过 order.
    const int cells[6] = { 0, 0, 40, 80, 120, 160 };
    for (int k = 1; k <= 5; ++k) {
        engine::ControlRecord* button = s.ClaimButton(k);
        ASSERT_NE(button, nullptr);
        engine::Entity* sprite = Entity(button->GetEntityId());
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->GetDisplayLayer(), 4);
        EXPECT_DOUBLE_EQ(sprite->GetAlpha(), 0.8);
        EXPECT_EQ(engine::SpriteEntity(*sprite).Data()->source_x, cells[k]);
    }
    // The game's layout places the start button at the view's 6/7 height and look-at-hand at the
    // bottom edge.
    EXPECT_EQ(Entity(s.StartButton()->GetEntityId())->GetY(), 768 * 6 / 7);
    EXPECT_EQ(Entity(s.LookButton()->GetEntityId())->GetY(), 768 - 12);
    // Operation bar slots 0 过, 1 胡, 2 杠, 3 碰, 4 吃; system bar slots 0-4 the tool buttons.
    ASSERT_NE(s.OperationBar(), nullptr);
    EXPECT_EQ(s.OperationBar()->GetButton(0), s.ClaimButton(5));
    EXPECT_EQ(s.OperationBar()->GetButton(1), s.ClaimButton(4));
    EXPECT_EQ(s.OperationBar()->GetButton(4), s.ClaimButton(3));
    ASSERT_NE(s.SystemBar(), nullptr);
    EXPECT_EQ(s.SystemBar()->GetSlotCount(), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.SystemBar()->GetButton(static_cast<std::uint32_t>(i)), s.ToolButtonControl(i));
    // Frame parts in the order left, right, middle.
    EXPECT_EQ(s.OperationBarParts().left.image, s.Pictures().operation_bar[0]);
    EXPECT_EQ(s.OperationBarParts().right.image, s.Pictures().operation_bar[2]);
    EXPECT_EQ(s.OperationBarParts().middle.image, s.Pictures().operation_bar[1]);
    EXPECT_EQ(s.SystemBarParts().right.image, s.Pictures().system_bar[2]);
    // The arrow and the note board above the system bar.
    const int bar_layer = Entity(s.SystemBar()->GetFrameEntity())->GetLayer();
    EXPECT_EQ(Entity(s.SystemBarArrow())->GetLayer(), bar_layer + 100);
    EXPECT_EQ(Entity(s.NoteBoard())->GetLayer(), bar_layer + 50);
    EXPECT_EQ(Entity(s.NoteBoard())->GetDisplayLayer(), 4);
    // Dice on layer 5000; the banner on 5010; five shown emitters under the hidden hand pointer.
    for (std::int32_t die : s.DiceEntities())
        EXPECT_EQ(Entity(die)->GetLayer(), 5000);
    EXPECT_EQ(Entity(s.AutoPlayBanner())->GetLayer(), 5010);
    engine::Entity* pointer = Entity(s.HandPointer());
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->GetLayer(), 3000);
    EXPECT_EQ(pointer->GetShown(), 0);
    ASSERT_EQ(pointer->GetLinkCount(), 5u);
    for (std::int32_t id : s.Emitters()) {
        engine::Entity* emitter = Entity(id);
        ASSERT_NE(emitter, nullptr);
        EXPECT_EQ(emitter->GetLayer(), 2990);
        EXPECT_EQ(emitter->GetShown(), 1);
    }
}

TEST_F(SceneResourcesTest, TheBannerColourNeverBecomesMagentaOrWhite)
{
    Start();
    EXPECT_EQ(scene->BannerColour(), 0x0000FFu);
    EXPECT_EQ(scene->StepBannerColour(255, 0, 255), 0);
    EXPECT_EQ(scene->StepBannerColour(255, 255, 255), 0);
    EXPECT_EQ(scene->BannerColour(), 0x0000FFu);
    EXPECT_EQ(scene->StepBannerColour(1, 2, 3), 1);
    EXPECT_EQ(scene->BannerColour(), 0x030201u);
}

TEST_F(SceneResourcesTest, ReleasingAnEmptyPoolLeavesEveryEntryFreeAndHidden)
{
    Start();
    scene->ReleaseSpritePool();
    EXPECT_EQ(scene->BoundEntries(), 0);
    for (int c = 1; c <= 31; ++c)
        EXPECT_EQ(scene->TileControl(c)->GetEntityId(), 0);
    // A bound own tile loses its control and its draw order at the release.
    scene->SetHand(3, { 0, 4 }, 8);
    scene->ShowHandTiles(3);
    const int entry = scene->Hand(3)[1].nObject;
    const int control = scene->PoolEntry(entry).control;
    ASSERT_GT(control, 0);
    scene->ReleaseSpritePool();
    EXPECT_EQ(scene->TileControl(control)->GetEntityId(), 0);
    EXPECT_EQ(scene->EntrySprite(entry)->GetLayer(), 200);
    EXPECT_EQ(scene->EntrySprite(entry)->GetShown(), 0);
}

} // namespace
} // namespace scenetest
