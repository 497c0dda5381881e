// The game scene's buttons: start, the five claim buttons (with the choice modes of 杠 and 吃),
// look-at-hand, and the tools (music, skin, auto-play, screenshot); and the voices every claim and
// discard is announced with, from the voice folder of the seat that makes it.

#include "table/scene/CQuliTableScene.h"

#include "client/CGameApp.h"
#include "client/CGameConnect.h"
#include "client/CGameFrameWnd.h"
#include "client/Screenshot.h"
#include "engine/base/EngineLog.h"
#include "engine/core/ControlRecord.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "engine/entities/ParticleEmitter.h"
#include "engine/entities/ParticleEntity.h"
#include "engine/game/ImageButton.h"
#include "engine/mouse/MouseControl.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"
#include "table/core/CMJSeatPainter.h"
#include "table/core/ChatMarkup.h"
#include "table/core/ClaimVoices.h"
#include "table/core/GameSettings.h"
#include "table/core/HandDump.h"
#include "table/core/LocalOperationRules.h"
#include "table/core/TextFormat.h"
#include "table/net/CMJGameConnect.h"
#include "table/net/CMJGameNotify.h"
#include "table/net/MJSceneRequests.h"

#include <ctime>

namespace table {

namespace {

constexpr std::uint32_t kFlagsStart = 5;
// Fifteen seconds, the wait given to the view timer when an onlooker asks to see a hand.
constexpr std::uintptr_t kLookTimerMs = 15000;
// The colours are printed with %d into the chat markup, so the tag carries the decimal value:
// kShotColour 0xFF0000 appears as <c=16711680>.
constexpr int kLookColour = 2906200;
constexpr int kSystemColour = 255;
constexpr int kSystemTextColour = 4953725;
constexpr int kShotColour = 0xFF0000;
constexpr int kJpegQuality = 75;
// The value m_auto_play holds while auto-play is on; EndAutoPlay puts it back to 0.
constexpr int kAutoPlayOn = 3;
constexpr int kSortSound = 29108;
constexpr std::uint32_t kFlagsAsyncNoStop = 0x11;
constexpr int kSweepSpeed = 8;
constexpr int kSweepMaxSpeed = 24;
constexpr int kSweepAcceleration = 1;
// Each of the pointer's emitters: ten particles a second for at most three seconds.
constexpr int kPointerParticles = 30;
constexpr int kPointerParticlePeriodMs = 100;
// The two mouse slots that auto-play takes while it is on. ToggleAutoPlay fills both and
// EndAutoPlay empties both, so a slot added to one must be added to the other.
constexpr unsigned kMouseClickSlot = engine::mouse_event::kClick;
constexpr unsigned kMouseRightSlot = engine::mouse_event::kRightPress;

} // namespace

// ---- Start ----

void CQuliTableScene::OnStartButton()
{
    if (Host().IsLookOn())
        return;
    const int standalone = Services().IsStandalone();
    // Without a server nothing deals the hand, so it is filled here with consecutive tile ids
    // before the dice are thrown: place 0 gets 36, and in a hand of 14 place 13 gets 49.
    if (standalone) {
        HandRow& row = hand(kOwnSeat);
        for (int i = 0; i < hand_size(); ++i) {
            row[static_cast<std::size_t>(i)].nTile = 36 + i;
            row[static_cast<std::size_t>(i)].bUsed = 1;
        }
        ThrowDice();
    }
    std::string text;
    CMJGameConnect* connect = Services().GetGameConnect();
    const int sent = connect ? connect->SendStartGame(text) : 0;
    // A start that could not be sent ends the game window, with the text from the send call shown
    // first. With no connection, sent is 0 and the same path is taken. Standalone play goes on
    // regardless, as it needs no server.
    if (!sent && !standalone) {
        if (client::CGameApp* app = Services().GetGameApp()) {
            app->ShowPlainMessageBox(text, client::BoxKind::Information);
            if (client::IGameFrame* frame = app->GetMainFrame())
                frame->post_message(client::CGameFrameWnd::kWmClose, 0, 0);
        }
        return;
    }
    PlaySound(table_sound::kStart, kFlagsStart);
    ShowStartButton(0);
    // The own start is passed to the notify object here, with the own user id and chair. A notify
    // object of another type is passed over by the cast.
    if (client::CGameApp* app = Services().GetGameApp()) {
        if (auto* notify = dynamic_cast<CMJGameNotify*>(app->GetNotify()))
            notify->OnPlayerStart(
                PlayerStartNotice { .user_id = app->GetUserID(), .chair = app->GetChairNO() });
    }
    // Auto-play carries over into the new hand only while its banner is up; otherwise the flag is
    // cleared. The step counter starts from 0 either way, so AutoPlayStep waits its full number of
    // ticks before its first move.
    engine::Entity* banner = GetEntity(m_auto_banner);
    if (!banner || !banner->GetShown())
        m_auto_play = 0;
    m_auto_counter = 0;
}

// ---- Claims ----

int CQuliTableScene::OnPongButton()
{
    if (Host().IsLookOn())
        return 0;
    PlayClaimVoice(kOwnSeat, claim_voice::kPongOwn);
    // The buttons go off before the request is sent, so the same offer cannot be pressed again
    // while the claim is under way.
    EnableClaimButtons(0);
    if (MJSceneRequests* requests = Requests())
        requests->SendPongClaimRequest();
    // DoPong runs whatever the request returned, and its result alone decides the return value.
    return DoPong() ? 1 : 0;
}

// Plays two parts. In the own turn with a drawn tile it only opens or closes the choice of a kong
// tile and returns 0; the kong itself is made later by DoConcealedKong or DoUpgradeKong, as
// AutoPlayStep does right after calling this. In any other case it claims the last discard and
// returns 1 once DoKong succeeds.
int CQuliTableScene::OnKongButton()
{
    if (Host().IsLookOn())
        return 0;
    if (PW_GetPointTo() == kOwnDirection && HasDrawnTile(kOwnSeat)) {
        // The button's own picture holds the mode: at most kKongCells means the choice is closed
        // and this press opens it. Both branches must therefore set the cells, or the next press
        // would go the wrong way.
        if (ClaimButtonCells(ClaimKind::Kong) <= kKongCells) {
            PlayClaimVoice(kOwnSeat, claim_voice::kKongOwnHand);
            MarkKongCandidatesForTurn();
            ShowHandTiles(kOwnSeat);
            SetWaitKind(wait_kind::kKong);
            SetClaimButtonCells(ClaimKind::Kong, kChoiceCells);
        } else {
            // A kong already queued at the server keeps its marks and wait kind, since its answer
            // is still to come; only the button's picture goes back.
            if (!(m_pending_claim && GetWaitKind() == wait_kind::kKong)) {
                ClearHandMarks();
                ShowHandTiles(kOwnSeat);
                SetWaitKind(wait_kind::kNone);
            }
            SetClaimButtonCells(ClaimKind::Kong, kKongCells);
        }
        return 0;
    }
    PlayClaimVoice(kOwnSeat, claim_voice::kKongOnDiscard);
    EnableClaimButtons(0);
    std::array<std::uint8_t, kKongClaimReplyBytes> reply {};
    MJSceneRequests* requests = Requests();
    // The conditional binds last, so this reads as (requests and sent and DoKong) ? 1 : 0. Unlike
    // the pong, a request that fails keeps DoKong from running.
    return requests && requests->SendKongClaimRequest(reply) && DoKong() ? 1 : 0;
}

// A switch like the kong's: the first press opens the choice of tiles, the second drops it.
// Nothing is sent to the server from here.
void CQuliTableScene::OnChowButton()
{
    if (Host().IsLookOn() || PW_GetPointTo() != kOwnDirection)
        return;
    if (ClaimButtonCells(ClaimKind::Chow) <= kChowCells) {
        BeginChowChoice(ClaimKind::Kong);
        SetClaimButtonCells(ClaimKind::Chow, kChoiceCells);
        return;
    }
    // Dropping the choice gives 过 back to the player, then clears the marks and redraws the hand
    // before the wait kind is reset.
    EnableClaimButton(static_cast<int>(ClaimKind::Pass), 1);
    ClearHandMarks();
    ShowHandTiles(kOwnSeat);
    SetWaitKind(wait_kind::kNone);
    SetClaimButtonCells(ClaimKind::Chow, kChowCells);
}

int CQuliTableScene::OnHuButton()
{
    if (Host().IsLookOn())
        return 0;
    PlayClaimVoice(kOwnSeat, claim_voice::kWinOwn);
    // The offer is read before the buttons are switched off, so that switching them off cannot
    // change the answer.
    const bool offered = ClaimChoice(ClaimKind::Win).offered != 0;
    EnableClaimButtons(0);
    MJSceneRequests* requests = Requests();
    if (!offered || !requests)
        return 0;
    // A drawn tile in the own hand means the win is on that tile; without one it is claimed on
    // another seat's tile, which is a different request.
    const int code = HasDrawnTile(kOwnSeat) ? requests->SendSelfWinRequest() : requests->SendWinRequest();
    // A queued win is neither taken nor refused yet. It is marked pending with the win wait kind,
    // which keeps OnSortButton from sorting the hand meanwhile.
    if (classify_claim_reply(code) == ClaimReply::Queued) {
        m_pending_claim = 1;
        SetWaitKind(wait_kind::kWin);
        ShowHandTiles(kOwnSeat);
        return 0;
    }
    // Only the server's 10 takes the win; a refused or failed claim is not reported as made.
    return code == game_reply::kDone ? 1 : 0;
}

void CQuliTableScene::OnPassButton()
{
    if (Host().IsLookOn())
        return;
    EnableClaimButtons(0);
    if (MJSceneRequests* requests = Requests())
        requests->SendPassRequest();
}

// For onlookers only, and only while a hand is running whose tiles they do not see yet. The timer
// and the wait start before the request goes out, and the chat line is written even without a
// connection.
void CQuliTableScene::RequestLookAtHand()
{
    if (!Host().IsLookOn() || IsHandKnown(kOwnSeat) || !GetTableConfig().IsHandRunning())
        return;
    PlaySound(table_sound::kStart, kFlagsStart);
    Services().StartViewTimer(table_timer::kLookWait, static_cast<int>(kLookTimerMs));
    StartLookWait();
    if (CMJGameConnect* connect = Services().GetGameConnect()) {
        std::string text;
        connect->SendLookAtHandAsk(text);
    }
    const CMJSeatPainter* painter = Services().GetSeatPainter();
    const std::int32_t user = painter ? painter->Seat(kOwnSeat).user_id : 0;
    // The name is chosen by a user and goes into chat markup, so it is escaped first; otherwise
    // characters in it could be read as tags.
    const std::string name = EscapeMarkupText(Services().GetUserDisplayName(user));
    Services().ShowChatText(FormatText(" <c=%d>请求%s给我看牌\r\n", kLookColour, name.c_str()));
}

// ---- Tools ----

void CQuliTableScene::ToggleMusic()
{
    // The press is decided by what the player is really doing, not by m_music, which only records
    // which way the last press went. If the file cannot start, m_music is 1 while playing is
    // false, and the dump reads "music 1" without "playing".
    engine::AudioPlayer& audio = Core().GetAudio();
    if (audio.IsOpened() && audio.IsPlaying()) {
        audio.CloseMusic();
        m_music = 0;
    } else {
        audio.OpenMusic("default.mp3");
        audio.PlayMusic();
        m_music = 1;
    }
    // 音乐 stands pressed in while the music plays, so that it shows which way a press goes; music
    // that could not start (no sound device, no file) leaves it out.
    const bool playing = audio.IsOpened() && audio.IsPlaying();
    if (engine::ImageButton* button = PicturedTool(kMusicTool))
        button->SetLatched(playing);
    DumpStateForTest(std::string("music ") + (m_music ? "1" : "0") + (playing ? " playing" : ""));
}

void CQuliTableScene::OnSortButton()
{
    const int last = GetLastConcealed(kOwnSeat);
    engine::Entity* pointer = GetEntity(m_hand_pointer);
    // No sort while an earlier sweep still runs, while a claim or choice is waiting, or while the
    // hand has disabled tiles. The range test on last also protects the index into the hand below.
    if (HasApply(m_pointer_group) || GetWaitKind() != wait_kind::kNone || HasDisabledTile() || !pointer ||
        last < 0 || last >= hand_size())
        return;
    PlaySound(kSortSound, kFlagsAsyncNoStop);
    const TileMetrics& m = GetTileMetrics();
    const engine::Rect seat = GetSeatRect(kOwnSeat);
    const MJTile& tile = hand(kOwnSeat)[static_cast<std::size_t>(last)];
    const MJTile& drawn = hand(kOwnSeat)[0];
    pointer->SetSize(3 * m.large.width, m.large.height);
    // The sweep before this one faded the pointer out, so its alpha is restored before it is shown
    // again.
    pointer->SetAlpha(1.0);
    // The sweep starts one tile width to the right of the last concealed tile's left edge and a
    // quarter of a tile down. The place must be set before ApplyMoveFade, which moves the pointer
    // on from where it stands.
    pointer->MoveTo(seat.left + tile.nX + m.large.width, seat.top + tile.nY + m.large.height / 4);
    ShowEntity(pointer, 1);
    RunPointerEmitters(true);
    // The sweep ends at the drawn-tile place, where the scene sorts the hand (210056).
    ApplyMoveFade(pointer, m_pointer_group, seat.left + drawn.nX, seat.top + drawn.nY + m.large.height / 4,
                  kSweepSpeed, kSweepMaxSpeed, kSweepAcceleration, 0.0, 0, scene_event::kSortEnd,
                  engine::EventData {}, 0, 0);
}

// The pointer's five emitters run only while the pointer is up: they start with its sweep; once
// it has faded they emit no more, their last particles fade on the screen and their effects end,
// so that a hidden pointer costs nothing.
void CQuliTableScene::RunPointerEmitters(bool run)
{
    for (std::int32_t id : Emitters()) {
        engine::Entity* entity = GetEntity(id);
        engine::ParticleEmitter* emitter = entity ? engine::ParticleEntity(*entity).Emitter() : nullptr;
        if (!emitter)
            continue;
        // Stopping only takes away the particles still to come; the effect is left to end by
        // itself. If a new sweep starts before that, the emitter is still armed, and refilling its
        // counters is enough.
        if (!run) {
            emitter->left = 0;
            continue;
        }
        emitter->finished = 0;
        emitter->left = kPointerParticles;
        emitter->period = kPointerParticlePeriodMs;
        if (!emitter->armed) // armed while its effect runs
            ApplyEntity(entity, 0, 0, engine::EventData {}, 0);
    }
}

void CQuliTableScene::EndPointerSweep()
{
    RunPointerEmitters(false);
    if (engine::Entity* pointer = GetEntity(m_hand_pointer))
        ShowEntity(pointer, 0);
}

bool CQuliTableScene::style_folder_exists(const std::string& style) const
{
    // A missing picture ends the program, so a style whose folder is gone is never loaded.
    if (platform::is_folder(platform::with_trailing_slash(Host().GetProgramFolder()) + "skins/" + style))
        return true;
    engine::WriteDailyLog("风格目录不存在:%s", style.c_str());
    return false;
}

void CQuliTableScene::NextSkin()
{
    const std::string& current =
        m_styles[static_cast<std::size_t>(std::clamp(m_style_index, 0, kStyles - 1))];
    int chosen = -1;
    // Looks at each other style once, going round past the end: from the last index, step 1 gives
    // 0. Empty names, names equal to the current one and styles without a folder are passed over;
    // if none is left, the skin stays as it is.
    for (int step = 1; step < kStyles && chosen < 0; ++step) {
        const int index = (m_style_index + step) % kStyles;
        const std::string& name = m_styles[static_cast<std::size_t>(index)];
        if (!name.empty() && name != current && style_folder_exists(name))
            chosen = index;
    }
    if (chosen < 0)
        return;
    LoadTableResources(m_styles[static_cast<std::size_t>(chosen)]);
    m_style_index = chosen;
    DumpStateForTest("style " + m_skin_name);
    // Both bars take the new style's frame parts, which may be wider, and the operation bar is
    // shown. This game's tools are the picture buttons: its system bar stays hidden.
    if (m_operation_bar) {
        m_operation_bar->Resize(-1, &m_operation_parts, 0, 0);
        m_operation_bar->Show();
    }
    if (m_system_bar)
        m_system_bar->Resize(-1, &m_system_parts, 0, 0);
    // The layout comes after both resizes, since the places of the bars depend on their new sizes.
    LayoutBars();
    SetClothBackground();
    RefreshItems(refresh_kind::kAll);
    InvalidateAll();
    engine::AudioPlayer& audio = Core().GetAudio();
    // Music that was playing is started afresh. It is closed first so that ToggleMusic finds
    // nothing playing and takes its starting branch; without the close it would stop the music.
    if (audio.IsOpened() && audio.IsPlaying()) {
        audio.CloseMusic();
        ToggleMusic();
    }
    SendEvent(scene_event::kHideNote, engine::EventData {}, 0, 0);
}

bool CQuliTableScene::IsAutoPlayShown()
{
    const engine::Entity* banner = GetEntity(m_auto_banner);
    return banner && banner->GetShown();
}

// Undoes what ToggleAutoPlay set up: banner, banner effect, flag, mouse handlers and the tool's
// click code. It does not test whether auto-play was on, so callers check IsAutoPlayShown first
// where that matters.
std::string CQuliTableScene::EndAutoPlay()
{
    if (engine::Entity* banner = GetEntity(m_auto_banner))
        ShowEntity(banner, 0);
    if (m_auto_banner_effect)
        Core().SuspendApply(m_auto_banner_effect, 0);
    const std::string line =
        FormatText("<c=%d>[系统]<c=%d>系统托管终止!\r\n", kSystemColour, kSystemTextColour);
    Services().ShowChatText(line);
    m_auto_play = 0;
    SetMouseHandler(kMouseClickSlot, 0, 0);
    SetMouseHandler(kMouseRightSlot, 0, 0);
    if (engine::ImageButton* tool = PicturedTool(3))
        tool->SetClickCode(scene_event::kAutoPlay);
    DumpStateForTest("autoplay 0");
    return line;
}

void CQuliTableScene::ToggleAutoPlay()
{
    if (Host().IsLookOn())
        return;
    if (IsAutoPlayShown()) {
        EndAutoPlay();
        return;
    }
    engine::Entity* banner = GetEntity(m_auto_banner);
    if (banner)
        ShowEntity(banner, 1);
    if (m_auto_banner_effect)
        Core().ResumeApply(m_auto_banner_effect);
    Services().ShowChatText(FormatText("<c=%d>[系统]<c=%d>游戏已进入系统托管状态，点击鼠标左键解除!\r\n",
                                       kSystemColour, kSystemTextColour));
    m_auto_play = kAutoPlayOn;
    // While auto-play is on, a left click ends it through the mouse handler. The 托管 button gives
    // up its own code meanwhile, or one click on it could end auto-play and switch it on again.
    if (engine::ImageButton* tool = PicturedTool(3))
        tool->SetClickCode(0);
    SetMouseHandler(kMouseClickSlot, scene_event::kAutoPlayClick, 0);
    SetMouseHandler(kMouseRightSlot, scene_event::kAutoPlayRightClick, 0);
    DumpPlace("banner", banner);
    DumpStateForTest("autoplay 1");
}

std::string CQuliTableScene::ScreenshotPath(const std::tm& now) const
{
    client::CGameApp* app = const_cast<CQuliTableScene*>(this)->Services().GetGameApp();
    const std::string code = app ? app->GetGameName() : std::string {};
    // Month and day, and the time, are each packed into one number without leading zeros. The
    // fifth of March gives (2 + 1) * 100 + 5 = 305 straight after the year, and 09:07:02 gives
    // 90702. Two shots within the same second get the same name.
    const std::string name =
        FormatText("%s_%d_%d%d_%d", code.c_str(), Services().GetOwnUserId(), now.tm_year + 1900,
                   (now.tm_mon + 1) * 100 + now.tm_mday, now.tm_hour * 10000 + now.tm_min * 100 + now.tm_sec);
    // temp/ of the data folder: the program folder where that can be written, else the user's.
    const std::string folder =
        app ? app->GetTempDir() : platform::with_trailing_slash(Host().GetProgramFolder()) + "temp/";
    return folder + name + ".jpg";
}

void CQuliTableScene::SaveScreenshot()
{
    const std::time_t t = std::time(nullptr);
    std::tm now {};
    localtime_r(&t, &now);
    const std::string path = ScreenshotPath(now);
    // The folder is made first if needed. When that fails no picture is attempted, and written
    // stays 0, so both failures end in the same log line and chat message.
    const bool folder = platform::create_folders(platform::parent_folder(path));
    const int written = folder ? client::SaveDesktopToJpeg(path, kJpegQuality) : 0;
    const std::string colour = FormatText("<c=%d>", kShotColour);
    const std::string shown = EscapeMarkupPath(path, colour);
    if (!written) {
        engine::WriteDailyLog("截图失败:%s", path.c_str());
        Services().ShowChatText("<c=255>[系统]：" + colour + "游戏截图未能保存到" + shown + "\r\n");
        return;
    }
    Services().ShowChatText("<c=255>[系统]：" + colour + "游戏截图已保存到" + shown + "\r\n");
}

// ---- Voices ----

void CQuliTableScene::PlayVoice(int seat, const std::string& name)
{
    // The silent setting counts only when there is an application to ask. The seat is tested
    // before the painter is asked for its voice folder, and an empty file name plays nothing.
    client::CGameApp* app = Services().GetGameApp();
    const CMJSeatPainter* painter = Services().GetSeatPainter();
    if ((app && app->IsSilent()) || !painter || !IsSeat(seat) || name.empty())
        return;
    const std::string file = voice_file(painter->Seat(seat).voice_folder, name);
    if (!file.empty())
        Core().GetAudio().PlaySoundFile(file);
}

void CQuliTableScene::PlayTileVoice(int seat, TileId tile)
{
    client::CGameApp* app = Services().GetGameApp();
    const CMJSeatPainter* painter = Services().GetSeatPainter();
    // The voice goes by the tile's kind, not its id, so all copies of a tile share one recording.
    // A tile without a kind (0 or less) is not announced.
    const int kind = GetTileKind(tile);
    if ((app && app->IsSilent()) || !painter || !IsSeat(seat) || kind <= 0)
        return;
    const std::string file = tile_voice_file(painter->Seat(seat).voice_folder, kind);
    if (!file.empty())
        Core().GetAudio().PlaySoundFile(file);
}

} // namespace table
