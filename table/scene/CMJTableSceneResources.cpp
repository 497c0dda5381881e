// The scene's pictures and long-lived objects: the skin and sound folders, the common and table
// pictures with their resource names and colour keys, the tile metrics, the frame-part lists of
// the two bars, the creation of every scene object in its fixed order, and the clear and restore
// of the table.

#include "table/scene/CMJTableScene.h"

#include "engine/base/EngineLog.h"

#include "engine/core/ControlRecord.h"
#include "engine/entities/DisplayList.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "engine/entities/KeyFrames.h"
#include "engine/entities/ParticleEmitter.h"
#include "engine/entities/ParticleEntity.h"
#include "engine/entities/TextEntity.h"
#include "engine/game/AdvancedButton.h"
#include "engine/game/ButtonFrame.h"
#include "engine/mouse/MouseControl.h"
#include "engine/resources/ResourceManager.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"
#include "rules/GameUtil.h"
#include "table/core/GameSettings.h"
#include "table/scene/ToolButton.h"

namespace table {

namespace {

// A folder as long as a resource base path may be; a longer one is logged and cut between two
// characters, so that the pictures it then cannot give have their cause in the log.
std::string bounded_folder(const std::string& path)
{
    // The longest path that passes uncut is one byte shorter than the resource manager's base path
    // size.
    constexpr std::size_t kMaxBytes = engine::ResourceManager::kBasePathBytes - 1;
    if (path.size() <= kMaxBytes)
        return path;
    // The full path is logged before it is cut, as the shortened one would no longer show which
    // folder was meant.
    engine::WriteDailyLog("资源路径过长:%s", path.c_str());
    return gbk::cut(path, kMaxBytes);
}

constexpr int kClothWidth = 744;
constexpr int kClothHeight = 710;
// New objects are created at this negative position, mostly hidden, until a layout step moves them
// to their place.
constexpr int kParked = -100;
constexpr int kClockParked = -500;
// The two clock digits stand this far left and right of the clock's position, 8 pixels apart,
// which is exactly kDigitWidth, so they touch without overlapping.
constexpr int kDigitOffset = 4;
constexpr int kClockFaceLayer = 5000;
constexpr int kClockHandLayer = 5001;
constexpr int kClockDigitLayer = 5002;
constexpr int kClockSize = 65;
constexpr int kClockHandCell = 56;
constexpr int kDigitWidth = 8;
constexpr int kDigitHeight = 17;
constexpr std::uint32_t kClockLink = 0x1802E;
constexpr std::uint32_t kChildLink = 0x18022;
constexpr int kInfoLayer = 100;
constexpr int kPlateLayer = 2000;
constexpr int kPlateIconLayer = 2001;
constexpr int kPlateWidth = 200;
constexpr int kPlateHeight = 50;
constexpr int kIconSize = 30;
constexpr int kWindLayer = 30;
constexpr double kWindAlpha = 0.7;
constexpr int kWindWidth = 59;
constexpr int kWindHeight = 61;
constexpr int kDiceFrames = 9;
constexpr int kDiceWidth = 106;
constexpr int kDiceHeight = 99;
constexpr int kDiceFrameMs = 60;
constexpr int kDiceLayer = 5000;
constexpr int kBannerLayer = 5010;
constexpr int kBannerStepMs = 100;
// Both offsets are added to the layer of the system bar's frame. With the bar at layer 10 the note
// board is at 60 and the arrow at 110, so the arrow lies above the note.
constexpr int kNoteAboveBar = 50;
constexpr int kArrowAboveBar = 100;
constexpr int kPointerLayer = 3000;
constexpr int kEmitterLayer = 2990;
constexpr int kParticleCellX = 80;
constexpr int kParticleCell = 20;
constexpr int kParticleLife = 30;
constexpr int kParticleSpeed = 4;
constexpr double kClaimRestAlpha = 0.8;
constexpr int kLongHoverMs = 500;
constexpr int kScreenshotSize = 30;
// Red is the low byte, as in StepBannerColour: 0x37450E is blue 0x37, green 0x45 and red 0x0E.
constexpr engine::ColourRef kScreenshotBack = 0x37450E;
constexpr engine::ColourRef kScreenshotText = 0x936DF3;
constexpr int kScreenshotLabelY = 8;
constexpr int kDefaultFontSize = 16;
constexpr int kDefaultFontWeight = 400;
constexpr int kPoolLayerReset = 200;
// The colour StepBannerColour looks for at its first step, pure red since red is the low byte.
constexpr engine::ColourRef kBannerStartColour = 0x0000FF;
constexpr engine::ColourRef kWhite = 0xFFFFFF;
constexpr std::uint32_t kMouseLeaveSlot = engine::mouse_event::kLeave;
// The number of values one channel can have, not the number of channels; the random draws run from
// 0 to 255.
constexpr int kColourChannels = 256;
// The handler slot where a claim-style button keeps the code its click posts.
constexpr unsigned kButtonCodeSlot = 25;

// One step of the banner's colour effect every 100 ms; it never ends by itself.
int AutoPlayBannerCallback(engine::Entity*, engine::ApplyParams* params, engine::GameCore* core,
                           std::uint32_t now)
{
    // StepTimer decides whether a step is due at this time; a call in between changes nothing.
    if (!params || !core || !engine::StepTimer(*params, now, 1))
        return 0;
    // The cast gives null when the engine object is not this scene, and the step is then skipped.
    if (auto* scene = dynamic_cast<CMJTableScene*>(core->GetEngineObject())) {
        const int red = rules::UT_RandomRange(0, kColourChannels - 1);
        const int green = rules::UT_RandomRange(0, kColourChannels - 1);
        const int blue = rules::UT_RandomRange(0, kColourChannels - 1);
        scene->StepBannerColour(red, green, blue);
    }
    return 0;
}

} // namespace

// ---- Folders and pictures ----

void CMJTableScene::SetSkinFolder(const std::string& name)
{
    std::string path = platform::with_trailing_slash(Host().GetProgramFolder());
    path += "skins/" + name + "/";
    m_skin_folder = bounded_folder(path);
    // The base path is shared state: every later LoadPicture reads below this folder until the
    // next call, so the folder must be set before its pictures are loaded.
    ResMgr().SetBasePath(m_skin_folder);
}

void CMJTableScene::SetSoundFolder(const std::string& name)
{
    std::string path = platform::with_trailing_slash(Host().GetProgramFolder());
    path += "sound/" + name + "/";
    m_sound_folder = bounded_folder(path);
    Core().GetAudio().SetSoundDir(m_sound_folder);
}

std::int32_t CMJTableScene::LoadPicture(const char* file, const char* label, engine::ColourRef key)
{
    // Loaded at once below the base path; a missing picture ends the program with its message.
    return LoadImage(file, 1, label, key, 1);
}

void CMJTableScene::LoadCommonResources()
{
    // The common pictures must be loaded before LoadTableResources below, which points the base
    // path at the style's own folder.
    SetSkinFolder("Common");
    CommonPictures& c = m_common_pictures;
    static constexpr const char* kDiceFiles[12] = { "dice1.bmp", "dice2.bmp",  "dice3.bmp",  "dice4.bmp",
                                                    "dice5.bmp", "dice6.bmp",  "dice7.bmp",  "dice8.bmp",
                                                    "dice9.bmp", "dice10.bmp", "dice11.bmp", "dice12.bmp" };
    static constexpr const char* kDiceNames[12] = { "骰子1", "骰子2", "骰子3", "骰子4",  "骰子5",  "骰子6",
                                                    "骰子7", "骰子8", "骰子9", "骰子10", "骰子11", "骰子12" };
    // The loop runs over the size of the dice array, which must not exceed the twelve files and
    // names listed above.
    for (std::size_t i = 0; i < c.dice.size(); ++i)
        c.dice[i] = LoadPicture(kDiceFiles[i], kDiceNames[i], 0xFF0000);
    c.start = LoadPicture("start.bmp", "开始", kNoColour);
    c.look = LoadPicture("AskKanPai.bmp", "看牌", kNoColour);
    c.digits = LoadPicture("clock_digit.bmp", "数字", 0x00FF00);
    c.winds = LoadPicture("dnxb.png", "东南西北", kNoColour);
    c.buff = LoadPicture("buff.bmp", "BUFF", kNoColour);
    c.arrow = LoadPicture("arrowhead.bmp", "系统栏箭头", kNoColour);
    c.autoplay = LoadPicture("Autoplay.bmp", "托管", kNoColour);
    c.hu = LoadPicture("hu.bmp", "胡牌", kNoColour);
    c.note = LoadPicture("note.bmp", "说明板", kNoColour);
    c.hand = LoadPicture("hand.png", "手", kNoColour);
    c.particle = LoadPicture("partical.png", "粒子", kNoColour);

    // Emptied here and filled by LoadTableResources, which needs the bar pictures to measure the
    // parts.
    m_operation_parts = engine::ButtonFrameDescription {};
    m_system_parts = engine::ButtonFrameDescription {};

    const SceneSettings settings = GameSettings(Services().GetIniPath()).ReadSceneSettings();
    m_styles = settings.styles;
    m_style_index = settings.style_index;
    // The index comes from the settings file, so it is clamped before it selects a style: -1 gives
    // the first style, and a value of kStyles or more gives the last.
    LoadTableResources(m_styles[static_cast<std::size_t>(std::clamp(m_style_index, 0, kStyles - 1))]);
    m_music = settings.music;
    m_robot = settings.robot;
    m_auto_step_divisor = 2;
    // Has to follow LoadTableResources, which is where the cloth picture gets its id.
    SetClothBackground();
}

void CMJTableScene::LoadTableResources(const std::string& style)
{
    // One style name selects both the sound folder and the skin folder, so the two change
    // together.
    m_skin_name = style;
    SetSoundFolder(style);
    SetSkinFolder(style);
    TablePictures& t = m_table_pictures;
    t.cloth = LoadPicture("TableCloth0.bmp", "桌面", kNoColour);
    t.wall_back[0] = LoadPicture("mj_smallback0.bmp", "牌墙背面0", kNoColour);
    t.wall_back[1] = LoadPicture("mj_smallback1.bmp", "牌墙背面1", kNoColour);
    t.wall_face[0] = LoadPicture("mj_small0.bmp", "牌墙正面0", kNoColour);
    t.wall_face[1] = LoadPicture("mj_small1.bmp", "牌墙正面1", kNoColour);
    t.back[0] = LoadPicture("mj_back0.bmp", "背面0", kNoColour);
    t.back[1] = LoadPicture("mj_back1.bmp", "背面1", kNoColour);
    // The large tile picture is chosen by the same screen width that gives the tile metrics
    // further down. The two must agree, since the metrics' width is used to find a tile's column
    // in this picture.
    const bool low = Host().GetScreenWidth() <= TileMetrics::kLowResolutionWidth;
    t.large = LoadPicture(low ? "mj_large800.bmp" : "mj_large1024.bmp", "正面大图", kNoColour);
    t.middle[0] = LoadPicture("mj_middle0.bmp", "正面中图0", kNoColour);
    t.middle[1] = LoadPicture("mj_middle1.bmp", "正面中图1", kNoColour);
    t.middle[2] = LoadPicture("mj_middle2.bmp", "正面中图2", kNoColour);
    t.middle[3] = LoadPicture("mj_middle3.bmp", "正面中图3", kNoColour);
    t.side[0] = LoadPicture("mj_side0.bmp", "侧面0", kNoColour);
    t.side[1] = LoadPicture("mj_side1.bmp", "侧面1", kNoColour);
    t.side[2] = LoadPicture("mj_side2.bmp", "侧面2", kNoColour);
    t.clock = LoadPicture("clock.bmp", "计时钟", kNoColour);
    t.clock_hand = LoadPicture("clock_hand.bmp", "钟指针", kNoColour);
    t.joker = LoadPicture("mj_joker.bmp", "财神", kNoColour);
    t.claim_buttons = LoadPicture("PGCHG.png", "碰杠吃胡过", kNoColour);
    t.operation_bar[0] = LoadPicture("frame0_left.bmp", "操作栏左", kNoColour);
    t.operation_bar[1] = LoadPicture("frame0_main.bmp", "操作栏中", kNoColour);
    t.operation_bar[2] = LoadPicture("frame0_right.bmp", "操作栏右", kNoColour);
    t.system_bar[0] = LoadPicture("frame1_left.bmp", "系统栏左", kNoColour);
    t.system_bar[1] = LoadPicture("frame1_main.bmp", "系统栏中", kNoColour);
    t.system_bar[2] = LoadPicture("frame1_right.bmp", "系统栏右", kNoColour);

    // CreateSpritePool and CreateEffects take the large tile size from these metrics, so they must
    // be set before the objects are created.
    SetTileMetrics(TileMetrics::ForScreenWidth(Host().GetScreenWidth()));

    // The frame parts in the order left, right, middle.
    m_operation_parts = engine::ButtonFrameDescription { GetFrameRect(t.operation_bar[0], 0),
                                                         GetFrameRect(t.operation_bar[2], 0),
                                                         GetFrameRect(t.operation_bar[1], 0) };
    // The bar pictures are stored as left, middle, right, so the indices 0, 2, 1 give the order
    // the frame description wants.
    m_system_parts =
        engine::ButtonFrameDescription { GetFrameRect(t.system_bar[0], 0), GetFrameRect(t.system_bar[2], 0),
                                         GetFrameRect(t.system_bar[1], 0) };
}

void CMJTableScene::SetClothBackground()
{
    // Uses whatever cloth id is stored now, so it has to be called again after another style has
    // been loaded.
    GetDisplayList().SetBackgroundImage(m_table_pictures.cloth, 0, 0, kClothWidth, kClothHeight,
                                        engine::DisplayList::kBackgroundCache);
}

void CMJTableScene::ReleaseTablePictures()
{
    // The ids are only read here. m_table_pictures goes on holding them after the unload, until
    // LoadTableResources stores new ones.
    const TablePictures& t = m_table_pictures;
    std::vector<std::int32_t> ids { t.cloth, t.large, t.clock, t.clock_hand, t.joker, t.claim_buttons };
    // These three arrays have the same length and so the same type, which the pointer list needs;
    // the others are added one by one.
    for (const auto* group : { &t.wall_back, &t.wall_face, &t.back })
        ids.insert(ids.end(), group->begin(), group->end());
    ids.insert(ids.end(), t.middle.begin(), t.middle.end());
    ids.insert(ids.end(), t.side.begin(), t.side.end());
    ids.insert(ids.end(), t.operation_bar.begin(), t.operation_bar.end());
    ids.insert(ids.end(), t.system_bar.begin(), t.system_bar.end());
    // An id of 0 means that no picture was loaded in that place.
    for (std::int32_t id : ids)
        if (id != 0)
            ResMgr().UnloadRes(id);
}

// ---- Objects ----

void CMJTableScene::InitGameData()
{
    // The order of the steps below matters. The pictures, their metrics and the bar parts must
    // already be loaded, because nearly every object takes its size or image from them.
    SetInvalidateMode(0);
    Log("游戏数据初始化开始");
    SetClothBackground();
    // Comes before CreateEffects, which reads the layer of the system bar to place the note board
    // above it.
    CreateToolbar();
    // The pool and the tile controls must exist before ClearTable runs below, since it walks the
    // pool and releases bound controls.
    CreateSpritePool();
    CreateTileControls();
    CreateClock();
    CreateInfoPanel();
    CreateMarks();
    CreateSeatPlates();
    CreateDice();
    SetupMouse();
    CreateEffects();
    LoadAIWeights();
    RichTextAdd(kDefaultFontSize, kDefaultFontWeight, "宋体");
    SetHandRunning(0);
    // Brings the new objects to the same empty state a new round starts from.
    ClearTable();
    CreateButtons();
    LayoutBars();
    // Audio is switched to BASS only when the library could be loaded; otherwise the program goes
    // on without that call.
    if (ResMgr().LoadBass())
        Core().GetAudio().EnableBass();
    Log("游戏数据初始化完毕");
}

// Builds a button from a sprite and a control bound to it by the sprite's id. Returns null when
// either cannot be made, so callers must be ready for a missing button.
engine::ControlRecord* CMJTableScene::CreateClaimButton(int x, int y, const engine::FrameRect& rect,
                                                        std::int32_t code, engine::ColourRef key)
{
    engine::Entity* sprite = CreateSprite(kButtonDisplayLayer, x, y, rect.image, rect.x, rect.y, rect.width,
                                          rect.height, "图标", key);
    if (!sprite)
        return nullptr;
    sprite->SetAlpha(kClaimRestAlpha);
    engine::ControlRecord* control = AllocControl(sprite->GetId(), 0);
    if (!control)
        return nullptr;
    control->SetEnabled(1);
    SetClaimButtonEnabled(control, 1);
    // The click code is kept in the handler slot kButtonCodeSlot, not in a click handler set here.
    control->SetHandler(kButtonCodeSlot, code, 0, nullptr);
    return control;
}

// Unlike CreateClaimButton, this makes a ToolButton object that draws itself and can show a note,
// and returns only its control record.
engine::ControlRecord* CMJTableScene::CreateToolButton(int x, int y, const engine::FrameRect& rect,
                                                       std::int32_t code, const char* label,
                                                       engine::ColourRef colour)
{
    // Registering hands over ownership of the button; the pointer kept here is only borrowed for
    // the setup. The cast is valid because the object registered is a ToolButton.
    auto* button = static_cast<ToolButton*>(Core().RegisterControlObject(std::make_unique<ToolButton>()));
    button->Create(code, x, y, rect.width, rect.height, 0);
    button->SetColour(colour);
    button->SetImageFrame(&rect, 0.0, 1.0, 1);
    button->SetLabel(label ? label : "");
    return button->GetRecord();
}

void CMJTableScene::CreateToolbar()
{
    using namespace scene_event;
    // The start and look buttons are stored on their own and join neither bar in this method.
    m_start_button = CreateClaimButton(
        kParked, kParked, engine::FrameRect { m_common_pictures.start, 0, 0, 80, 30, nullptr }, kStart, 0);
    m_look_button = CreateClaimButton(kParked, kParked,
                                      engine::FrameRect { m_common_pictures.look, 0, 0, 80, 30, nullptr },
                                      kLookAtHand, 0);
    // Each kind is paired with the code its button posts. The code also selects the picture, while
    // the kind selects the place in m_claim_buttons, so the order of this list has no effect.
    const std::array<std::pair<ClaimKind, std::int32_t>, 5> claims { { { ClaimKind::Pong, kPong },
                                                                       { ClaimKind::Kong, kKong },
                                                                       { ClaimKind::Chow, kChow },
                                                                       { ClaimKind::Win, kHu },
                                                                       { ClaimKind::Pass, kPass } } };
    for (const auto& [kind, code] : claims)
        m_claim_buttons[static_cast<std::size_t>(kind)] =
            CreateClaimButton(kParked, kParked, GetButtonImageRect(code), code, kNoColour);

    m_operation_bar = CreateButtonFrame(5, &m_operation_parts);
    if (m_operation_bar) {
        // The position in the bar is independent of the ClaimKind value: pass comes first and chow
        // last. Changing these numbers moves a button without changing what it posts.
        m_operation_bar->OnButton(0, ClaimButton(static_cast<int>(ClaimKind::Pass)));
        m_operation_bar->OnButton(1, ClaimButton(static_cast<int>(ClaimKind::Win)));
        m_operation_bar->OnButton(2, ClaimButton(static_cast<int>(ClaimKind::Kong)));
        m_operation_bar->OnButton(3, ClaimButton(static_cast<int>(ClaimKind::Pong)));
        m_operation_bar->OnButton(4, ClaimButton(static_cast<int>(ClaimKind::Chow)));
    }

    m_system_bar = CreateButtonFrame(6, &m_system_parts);
    const std::array<std::pair<std::int32_t, const char*>, 4> tools {
        { { kMusic, "音乐" }, { kSkin, "换肤" }, { kSort, "排序" }, { kAutoPlay, "托管" } }
    };
    // Fills tool positions 0 to 3; the screenshot button below takes position 4.
    for (std::size_t i = 0; i < tools.size(); ++i)
        m_tool_buttons[i] = CreateToolButton(kParked, kParked, GetButtonImageRect(tools[i].first),
                                             tools[i].first, tools[i].second, 0);

    // Made by hand rather than through CreateToolButton, because it has no picture: its face is a
    // background colour with a text on it.
    auto* shot = static_cast<ToolButton*>(Core().RegisterControlObject(std::make_unique<ToolButton>()));
    shot->Create(kScreenshot, kParked, kParked, kScreenshotSize, kScreenshotSize, 0);
    shot->SetBackColour(kScreenshotBack, 0);
    shot->SetTextColour(kScreenshotText, 0);
    shot->SetText(0, kScreenshotLabelY, "截屏", 1);
    shot->SetColour(0);
    shot->SetLabel("截屏");
    m_tool_buttons[4] = shot->GetRecord();

    for (std::size_t i = 0; i < m_tool_buttons.size(); ++i) {
        engine::ControlRecord* record = m_tool_buttons[i];
        // A missing button is skipped without moving the others, as the index is also the position
        // in the system bar.
        if (!record)
            continue;
        if (m_system_bar)
            m_system_bar->OnButton(static_cast<std::uint32_t>(i), record);
        // Long hover and its end reach the button itself, which shows or hides its note.
        const std::int32_t self = record->GetId();
        // The event number serves as both slot and code, and the target is the record's own id.
        record->SetHandler(engine::mouse_event::kLongHover, engine::mouse_event::kLongHover, self, nullptr);
        record->SetHandler(engine::mouse_event::kLongHoverEnd, engine::mouse_event::kLongHoverEnd, self,
                           nullptr);
    }

    engine::Entity* arrow = CreateSprite(kButtonDisplayLayer, kParked, kParked, m_common_pictures.arrow, 0, 0,
                                         0, 0, "", kNoColour);
    if (arrow) {
        // Without a system bar the layer is counted from 0, so the arrow then gets layer 100.
        const engine::Entity* bar = m_system_bar ? GetEntity(m_system_bar->GetFrameEntity()) : nullptr;
        arrow->SetLayer((bar ? bar->GetLayer() : 0) + kArrowAboveBar);
        ShowEntity(arrow, 0);
        m_arrow = arrow->GetId();
    }
}

// Creates the face with the hand and two digits as its children. Either the whole clock is made or
// none of its ids are stored, so code using the clock does not meet half of one.
void CMJTableScene::CreateClock()
{
    engine::Entity* face = CreateSprite(kTileDisplayLayer, kClockParked, kClockParked, m_table_pictures.clock,
                                        0, 0, kClockSize, kClockSize, "", kNoColour);
    engine::Entity* hand =
        CreateSprite(kTileDisplayLayer, kClockParked, kClockParked, m_table_pictures.clock_hand, 0, 0,
                     kClockHandCell, kClockHandCell, "", kNoColour);
    engine::Entity* tens =
        CreateSprite(kTileDisplayLayer, kClockParked - kDigitOffset, kClockParked, m_common_pictures.digits,
                     0, 0, kDigitWidth, kDigitHeight, "", kNoColour);
    engine::Entity* units =
        CreateSprite(kTileDisplayLayer, kClockParked + kDigitOffset, kClockParked, m_common_pictures.digits,
                     0, 0, kDigitWidth, kDigitHeight, "", kNoColour);
    if (!face || !hand || !tens || !units)
        return;
    // The layers rise from face to hand to digits, so that the turning hand does not cover the
    // seconds.
    face->SetLayer(kClockFaceLayer);
    hand->SetLayer(kClockHandLayer);
    tens->SetLayer(kClockDigitLayer);
    units->SetLayer(kClockDigitLayer);
    for (engine::Entity* child : { hand, tens, units }) {
        AddChild(face, child, kClockLink);
        ShowEntity(child, 0);
    }
    ShowEntity(face, 0);
    // Ids are kept instead of pointers. They are looked up with GetEntity at each use, which gives
    // null for an entity that is not there.
    m_clock_face = face->GetId();
    m_clock_hand = hand->GetId();
    m_clock_digits = { tens->GetId(), units->GetId() };
    m_clock_group = NewEventId();
}

// Creates the tile sprites once, hidden; ReleaseSpritePool later hides them and marks their slots
// free instead of destroying them.
void CMJTableScene::CreateSpritePool()
{
    m_pool.fill(MJSpriteSlot {});
    const TileMetrics& m = GetTileMetrics();
    // The left edge of the unknown tile's picture in the row of large tiles: picture index 3 at a
    // width of 40 would start at x = 120.
    const int column = GetTilePicture(kUnknownTile) * m.large.width;
    // Entry 0 is left unused, because 0 in m_control_entry means that a control has no tile.
    for (int i = 1; i <= kPoolEntries; ++i) {
        engine::Entity* sprite = CreateSprite(kTileDisplayLayer, kParked, kParked, m_table_pictures.large,
                                              column, 0, m.large.width, m.large.height, "", kNoColour);
        MJSpriteSlot& slot = m_pool[static_cast<std::size_t>(i)];
        slot.control = 0;
        // When a sprite cannot be created the slot keeps its default id, and code that looks it up
        // must handle null.
        if (sprite) {
            ShowEntity(sprite, 0);
            slot.sprite = sprite->GetId();
        }
    }
    // One more sprite outside the pool, so ReleaseSpritePool neither hides it nor hands it out.
    engine::Entity* moving = CreateSprite(kTileDisplayLayer, kParked, kParked, m_table_pictures.large, column,
                                          0, m.large.width, m.large.height, "", kNoColour);
    if (moving) {
        ShowEntity(moving, 0);
        m_moving_tile = moving->GetId();
    }
    m_moving_group = NewEventId();
}

// Creates the controls without binding them to a tile: m_control_entry 0 marks each one as free. A
// bound control and its pool slot name each other, and both sides must be changed together.
void CMJTableScene::CreateTileControls()
{
    for (int c = 1; c <= kControls; ++c) {
        m_tile_controls[static_cast<std::size_t>(c)] = NewControl();
        m_control_entry[static_cast<std::size_t>(c)] = 0;
    }
}

void CMJTableScene::CreateInfoPanel()
{
    // The info area: the centre panel right of the clock and its 10-pixel gap.
    const engine::Rect area = GetBankerInfoRect();
    // An empty or negative area still gives a panel of one pixel, as a surface needs some size.
    const int width = std::max(area.width(), 1);
    const int height = std::max(area.height(), 1);
    engine::Entity* panel = CreateText(kTileDisplayLayer, kParked, kParked, width, height, kNoColour, "");
    if (!panel)
        return;
    panel->SetLayer(kInfoLayer);
    ShowEntity(panel, 0);
    m_info_panel = panel->GetId();
}

void CMJTableScene::CreateSeatPlates()
{
    // The turn of each plate in degrees, by seat: the plates of seats 0 and 2 stand upright, in
    // opposite directions, and those of seats 1 and 3 are not turned.
    static constexpr std::array<double, kSeats> kAngles { 270.0, 0.0, 90.0, 0.0 };
    for (int seat = 0; seat < kSeats; ++seat) {
        SeatPlate& plate = m_plates[static_cast<std::size_t>(seat)];
        // Reset first, so that a plate whose plane cannot be created does not keep ids from
        // before.
        plate = SeatPlate {};
        engine::Entity* plane =
            CreateText(kTileDisplayLayer, kParked, kParked, kPlateWidth, kPlateHeight, kNoColour, "");
        if (!plane)
            continue;
        plane->SetLayer(kPlateLayer);
        ShowEntity(plane, 0);
        plate.plane = plane->GetId();
        // The corner is read and the icons are placed from it while the plane is still unturned.
        // The angle is set last for this reason; turning the plane earlier could shift the corner
        // the icons are counted from.
        const engine::Point corner = plane->GetTopLeft();
        for (int i = 0; i < SeatPlate::kSlots; ++i) {
            engine::Entity* icon = CreateSprite(kTileDisplayLayer, kParked, kParked, m_common_pictures.buff,
                                                0, 0, kIconSize, kIconSize, "", kNoColour);
            // A missing icon leaves its slot at the default id; OnNewRound, which hides the icons,
            // skips ids that have no entity.
            if (!icon)
                continue;
            PlaceSeatPlateIcon(i, corner.x, corner.y, icon);
            icon->SetLayer(kPlateIconLayer);
            AddChild(plane, icon, kChildLink);
            ShowEntity(icon, 0);
            plate.icons[static_cast<std::size_t>(i)] = icon->GetId();
        }
        plane->SetAngle(kAngles[static_cast<std::size_t>(seat)]);
    }
}

// Defines the dealer as the one known buff kind, shown by the first cell of the buff picture, and
// creates the four wind marks.
void CMJTableScene::CreateMarks()
{
    m_buff_kinds.fill(BuffKind {});
    BuffKind& dealer = m_buff_kinds[kDealerBuff];
    dealer.in_use = 1;
    dealer.name = "庄家";
    dealer.rect = engine::FrameRect { m_common_pictures.buff, 0, 0, kIconSize, kIconSize, nullptr };
    // The winds lie side by side in one picture, so mark k starts at k times 59: mark 2 is cut out
    // from x = 118.
    for (int k = 0; k < 4; ++k) {
        engine::Entity* mark = CreateSprite(kTileDisplayLayer, kParked, kParked, m_common_pictures.winds,
                                            k * kWindWidth, 0, kWindWidth, kWindHeight, "", kNoColour);
        if (!mark)
            continue;
        // A low layer and partial transparency keep the wind marks beneath the info panel at 100
        // and the seat plates at 2000.
        mark->SetLayer(kWindLayer);
        mark->SetAlpha(kWindAlpha);
        ShowEntity(mark, 0);
        m_wind_marks[static_cast<std::size_t>(k)] = mark->GetId();
    }
}

void CMJTableScene::CreateDice()
{
    // Each dice picture gets its own table of 9 frames of 60 ms, so one pass through it takes 540
    // ms.
    for (std::size_t i = 0; i < m_dice_tables.size(); ++i)
        engine::InitFrameTable(m_dice_tables[i], kDiceFrames, m_common_pictures.dice[i], kDiceWidth,
                               kDiceHeight, kDiceFrameMs);
    for (std::int32_t& id : m_dice) {
        // The first table is only a starting value, as the dice are hidden until they are thrown.
        engine::Entity* die = CreateQuad(kTileDisplayLayer, kParked, kParked, &m_dice_tables[0], "");
        if (!die)
            continue;
        die->SetLayer(kDiceLayer);
        die->SetSize(kDiceWidth, kDiceHeight);
        ShowEntity(die, 0);
        id = die->GetId();
    }
    m_dice_groups = { NewEventId(), NewEventId() };
}

void CMJTableScene::SetupMouse()
{
    SetMouseHandler(kMouseLeaveSlot, scene_event::kMouseLeft, 0);
    // The mouse must rest this long before a long hover is reported, which is what makes the tool
    // buttons show their notes.
    SetHoverDelay(kLongHoverMs);
}

// The middle of the centre area in whole pixels: a left edge of 100 and a width of 301 give x =
// 250.
engine::Point CMJTableScene::BannerPlace() const
{
    const engine::Rect centre = GetCentreRect();
    return { centre.left + centre.width() / 2, centre.top + centre.height() / 2 };
}

void CMJTableScene::CreateEffects()
{
    const engine::FrameRect banner_picture = GetFrameRect(m_common_pictures.autoplay, 0);
    const engine::Point centre = BannerPlace();
    // A drawn plane is used instead of a sprite, because the colour effect replaces pixels in the
    // banner's own surface. The size is at least 1 even if the picture reports 0.
    engine::Entity* banner =
        CreateText(kTileDisplayLayer, centre.x, centre.y, std::max(banner_picture.width, 1),
                   std::max(banner_picture.height, 1), kNoColour, "");
    if (banner) {
        banner->SetLayer(kBannerLayer);
        // The picture is drawn around the middle of the plane, which has the same size, so it
        // fills it.
        DrawPlane(banner->GetId(), banner_picture.width / 2, banner_picture.height / 2, banner_picture.width,
                  banner_picture.height, banner_picture, 0.0, 1.0, kNoColour);
        ShowEntity(banner, 0);
        m_auto_banner = banner->GetId();
        // Must name the colour that is in the plane now, as the next step searches for exactly
        // this value.
        m_banner_colour = kBannerStartColour;
        engine::ApplyRequest request;
        request.entity_id = banner->GetId();
        request.params = NewParams(kBannerStepMs, 0, engine::EventData {}, 0);
        request.callback = &AutoPlayBannerCallback;
        request.hold = 1; // created suspended: the auto-play toggle resumes it
        request.level = 2;
        // The id of the effect is kept, since it is needed to resume or suspend the effect later.
        m_auto_banner_effect = AddApplyRec(std::move(request));
    }

    const engine::FrameRect note = GetFrameRect(m_common_pictures.note, 0);
    engine::Entity* board = CreateText(kButtonDisplayLayer, kParked, kParked, std::max(note.width, 1),
                                       std::max(note.height, 1), kNoColour, "");
    if (board) {
        const engine::Entity* bar = m_system_bar ? GetEntity(m_system_bar->GetFrameEntity()) : nullptr;
        // Placed relative to the bar like the arrow, but 50 layers lower than it.
        board->SetLayer((bar ? bar->GetLayer() : 0) + kNoteAboveBar);
        ShowEntity(board, 0);
        m_note_board = board->GetId();
    }

    engine::Entity* pointer =
        CreateSprite(kTileDisplayLayer, kParked, kParked, m_common_pictures.hand, 0, 0, 0, 0, "", kNoColour);
    // The emitters are children of the pointer, so without it there is nothing to attach them to
    // and the method ends.
    if (!pointer)
        return;
    pointer->SetLayer(kPointerLayer);
    ShowEntity(pointer, 0);
    m_hand_pointer = pointer->GetId();
    m_pointer_group = NewEventId();
    const TileMetrics& m = GetTileMetrics();
    for (std::int32_t& id : m_emitters) {
        engine::Entity* emitter = CreateAnimation(
            kTileDisplayLayer, kParked, kParked, m_common_pictures.particle, kParticleCellX, 0, kParticleCell,
            kParticleCell, 0, &engine::SpawnParticlePreset, &engine::UpdateParticlePreset, "");
        if (!emitter)
            continue;
        auto params = std::make_unique<engine::ParticlePresetParams>();
        // The particles spread over the area of one large tile, so the size follows the screen
        // width through the metrics.
        params->x_spread = m.large.width;
        params->y_spread = m.large.height;
        params->life = kParticleLife;
        params->speed = kParticleSpeed;
        params->acceleration = 0;
        // The parameters are moved into the emitter, which owns them from here on; the local
        // pointer is empty afterwards.
        engine::ParticleEntity(*emitter).SetEmission(0, 0, std::move(params));
        AddChild(pointer, emitter, kChildLink);
        // Ten layers below the pointer, so the particles do not cover the hand.
        emitter->SetLayer(kEmitterLayer);
        // Shown from the start, unlike the pointer they belong to, which stays hidden here.
        ShowEntity(emitter, 1);
        id = emitter->GetId();
    }
}

// Recolours the banner by replacing its current colour with the new one. Returns 1 when the banner
// changed, and 0 when the colour is unsuitable or there is no banner.
int CMJTableScene::StepBannerColour(int red, int green, int blue)
{
    // Each channel is cut to 8 bits and packed with red lowest: red 255, green 128 and blue 0 give
    // 0x0080FF.
    const engine::ColourRef colour =
        static_cast<engine::ColourRef>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
    // The replacement goes by colour value alone. If the banner took on a colour that other pixels
    // also have, the next step could not tell them apart, so these two colours are passed over and
    // the old one stays.
    if (colour == kNoColour || colour == kWhite)
        return 0;
    engine::Entity* banner = GetEntity(m_auto_banner);
    if (!banner)
        return 0;
    engine::TextEntity(*banner).ReplaceColour(m_banner_colour, colour);
    // Recorded only after the replacement was made; if it differed from the pixels, the following
    // step would find nothing to replace.
    m_banner_colour = colour;
    banner->Update();
    return 1;
}

// ---- Clear and restore ----

void CMJTableScene::ReleaseSpritePool()
{
    // Slots are released by index, not by whether they are in use, so running this on an empty
    // pool does no harm.
    for (int i = 1; i <= kPoolEntries; ++i) {
        MJSpriteSlot& slot = m_pool[static_cast<std::size_t>(i)];
        engine::Entity* sprite = GetEntity(slot.sprite);
        // Undoes the link from both ends: the control loses its binding and its entry number, and
        // the slot its control number. If one end were left, a control could still refer to a tile
        // that is now free.
        if (slot.control != 0) {
            if (engine::ControlRecord* control = TileControl(slot.control)) {
                UnbindControl(control->GetId());
                m_control_entry[static_cast<std::size_t>(slot.control)] = 0;
            }
            slot.control = 0;
            if (sprite)
                sprite->SetLayer(kPoolLayerReset);
        }
        // A free slot may be given to another tile. Its old tile number is not erased, so the kind
        // must be checked before the tile is used.
        slot.kind = static_cast<int>(PoolKind::Free);
        slot.raised = 0;
        if (sprite)
            ShowEntity(sprite, 0);
    }
}

// Empties the table for InitGameData, OnNewRound and RestoreTable. It also ends a running deal, so
// OnNewRound sets m_dealing only after calling it.
void CMJTableScene::ClearTable()
{
    // With this flag off, an EndFlowerReveal that still arrives from the old deal returns at once
    // and starts no turn or clock.
    m_dealing = false;
    // Pending work is flushed while the pool's sprites and controls are still bound, before they
    // are released below.
    FlushPending();
    m_win_stamps = {};
    ReleaseSpritePool();
    // The records lose their bindings with the pool.
    CMJTableBase::ClearTable();
}

// Rebuilds the table from stored records in place of a deal: it clears, restores the records, then
// starts the turn and the clock as EndFlowerReveal does.
void CMJTableScene::RestoreTable()
{
    // The status is sent only for a player at the table, not while looking on.
    if (!Host().IsLookOn())
        SendPlayerStatus(1);
    // The data it restores from are newer than any notification still waiting for a deal.
    Services().DropHeldNotices();
    // Must come before RestoreRecords, since it would otherwise wipe what was just restored.
    ClearTable();
    after_restore_clear();
    // Timers set for the earlier state must not fire into the restored hand.
    KillAutoTimers();
    RestoreRecords();
    BeginTurn();
    DrawCentreTexts();
    // This hook runs after the records and texts are in place but before the clock starts, so its
    // work can still affect the clock.
    before_restore_clock();
    SetHandRunning(1);
    StartClock();
    // A drawn tile stays apart in record 0; without one, record 0 is an empty place whose stale id
    // must not be sorted into the hand. Either way the concealed tiles start at record 1.
    SortHand(hand(kOwnSeat), 1, GetLastConcealed(kOwnSeat));
    // Comes after the sort, so that the tiles on the screen follow the new order of the records.
    ShowHandTiles(kOwnSeat);
}

} // namespace table
