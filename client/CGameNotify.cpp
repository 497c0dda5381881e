/*
 * Routes each server notification by its id to a handler that reads little-endian fields from the
 * payload and updates player records, panes, the hall or the connection. The handlers look up the
 * app and the frame anew on each call and do without whichever is absent. DispatchArrived wraps
 * Dispatch to record the arrival time for the length of the call. The three notices that end a
 * table share EndTable, which shows a modal box and then posts the close to the frame.
 */
#include "client/CGameNotify.h"

#include "client/CGameApp.h"
#include "client/CGameFrameWnd.h"
#include "client/CGameMsgDlg.h"
#include "client/panes/CGameChatView.h"
#include "client/panes/CGamePlayerView.h"
#include "net/NkbLog.h"
#include "platform/ByteReader.h"

#include <cstring>

namespace client {

namespace {

constexpr std::uint32_t kSoundAsync = 0x1;
constexpr std::size_t kUserIdBytes = 4;
// The call record: the caller's head, the called user at 16 and the called chair at 20.
constexpr std::size_t kCallTargetAt = 16;
constexpr std::size_t kCallBytes = 24;
// One score entry (kScoreEntryBytes): the user at kScoreEntryUserAt, score 24, silver 28, level
// value 32, level text 36 (16 bytes).
constexpr std::size_t kEntryScoreAt = 24;
constexpr std::size_t kEntrySilverAt = 28;
constexpr std::size_t kEntryLevelAt = 32;
constexpr std::size_t kEntryLevelTextAt = 36;
// 36 + 16 = 52 = kScoreEntryBytes, so the text field reaches exactly to the end of an entry.
constexpr std::size_t kEntryLevelTextRoom = 16;

// Does no bounds check: the caller must already have shown that four bytes exist at the offset.
std::int32_t int_at(std::span<const std::uint8_t> data, std::size_t at)
{
    return platform::LoadLe32s(data.data() + at);
}

// True when the payload holds `need` bytes; otherwise the refusal is logged.
bool long_enough(int id, std::span<const std::uint8_t> data, std::size_t need)
{
    if (data.size() >= need)
        return true;
    net::Nkb_Log("notification %d refused: %zu bytes, %zu needed", id, data.size(), need);
    return false;
}

} // namespace

// The clock is kept by reference, so it must outlive this object.
CGameNotify::CGameNotify(const platform::Clock& clock) : m_clock(clock) {}
CGameNotify::~CGameNotify() = default;

int CGameNotify::DispatchArrived(int message_id, std::span<const std::uint8_t> data, std::uint32_t arrived_ms)
{
    // A handler's modal box may dispatch further notifications: each keeps its own time.
    const std::optional<std::uint32_t> outer = m_arrived;
    m_arrived = arrived_ms;
    const int handled = Dispatch(message_id, data);
    // After the outermost call this is empty again, so a later plain Dispatch counts from its own
    // moment.
    m_arrived = outer;
    return handled;
}

std::uint32_t CGameNotify::ArrivedAt() const
{
    return m_arrived.value_or(m_clock.now_ms());
}

// Unsigned subtraction carries the age across the wrap of the millisecond counter: now 0x10 and
// arrival 0xFFFFFFF0 give 0x20, or 32 ms. An arrival 5 ms ahead gives 0xFFFFFFFB, which lies in
// the upper half and becomes 0.
std::uint32_t CGameNotify::NoticeAgeMs() const
{
    const std::uint32_t age = m_clock.now_ms() - ArrivedAt();
    // A time stamped ahead of this clock (another clock's) counts as just come.
    return age > 0x7FFFFFFFu ? 0 : age;
}

// An id not listed here counts as touching the table, so a new notification is treated that way
// until it is added.
bool CGameNotify::ReachesOnlyPanes(int message_id)
{
    switch (message_id) {
    case kChatMessage:
    case kCallPlayer:
    case kLobbyUserEvent:
    case kLookerLeft:
    case kScoreUpdate:
        return true;
    default:
        return false;
    }
}

// Returns 1 when the id has a handler, even if that handler refused the payload, and 0 for other
// ids.
int CGameNotify::Dispatch(int message_id, std::span<const std::uint8_t> data)
{
    switch (message_id) {
    case kScoreUpdate:
        OnScoreUpdate(data);
        return 1;
    case kTableClosed:
        OnTableClosed(data);
        return 1;
    case kChatMessage:
        OnChatMessage(data);
        return 1;
    case kCallPlayer:
        OnCallPlayer(data);
        return 1;
    case kLobbyUserEvent:
        OnLobbyUserEvent(data);
        return 1;
    case kLookerLeft:
        OnLookerLeft(data);
        return 1;
    case kSilverShort:
        OnSilverShort(data);
        return 1;
    case kScoreShort:
        OnScoreShort(data);
        return 1;
    case kScoreOverLimit:
        OnScoreOverLimit(data);
        return 1;
    default:
        return 0;
    }
}

void CGameNotify::OnScoreUpdate(std::span<const std::uint8_t> data)
{
    CGameApp* app = GetGameApp();
    if (!app || !long_enough(kScoreUpdate, data, 4))
        return;
    const std::int32_t count = int_at(data, 0);
    // The announced count is compared with the number of whole entries present: 160 bytes give
    // (160 - 4) / 52 = 3, so a count of 4 refuses the entire update before any record changes.
    // Bytes beyond the announced entries are ignored.
    const std::size_t room = (data.size() - 4) / kScoreEntryBytes;
    if (count < 0 || static_cast<std::size_t>(count) > room) {
        net::Nkb_Log("score update refused: %d entries announced, room for %zu", count, room);
        return;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const auto entry = data.subspan(4 + static_cast<std::size_t>(i) * kScoreEntryBytes, kScoreEntryBytes);
        PlayerInfo* player = app->FindPlayer(int_at(entry, kScoreEntryUserAt));
        // An unknown user or an empty record skips only its own entry; the others still apply.
        if (!player || player->user_id() == 0)
            continue;
        // The text may fill all 16 bytes without a terminator, so its length is bounded by the
        // field.
        const char* text = reinterpret_cast<const char*>(entry.data() + kEntryLevelTextAt);
        player->set_score(int_at(entry, kEntryScoreAt));
        player->set_silver(int_at(entry, kEntrySilverAt));
        player->set_level(int_at(entry, kEntryLevelAt),
                          std::string(text, ::strnlen(text, kEntryLevelTextRoom)));
    }
    // The list pane gets the payload only after the records hold the new values.
    CGameFrameWnd* frame = GetMainFrame();
    if (CGamePlayerView* players = frame ? frame->GetPlayerView() : nullptr)
        players->OnScoreUpdate(data);
}

// The payload is not read, so an empty message works too. No box is shown.
void CGameNotify::OnTableClosed(std::span<const std::uint8_t>)
{
    if (CGameFrameWnd* frame = GetMainFrame()) {
        frame->ClearTableOpen();
        frame->end_game();
    }
    if (CGameApp* app = GetGameApp()) {
        app->ShowStatus(nullptr, 0);
        app->Disconnect();
    }
}

void CGameNotify::OnChatMessage(std::span<const std::uint8_t> data)
{
    CGameFrameWnd* frame = GetMainFrame();
    if (CGameChatView* chat = frame ? frame->GetChatView() : nullptr)
        chat->OnChatMessage(data);
}

void CGameNotify::OnCallPlayer(std::span<const std::uint8_t> data)
{
    if (!long_enough(kCallPlayer, data, kCallBytes))
        return;
    CGameFrameWnd* frame = GetMainFrame();
    if (CGameChatView* chat = frame ? frame->GetChatView() : nullptr)
        chat->OnCallPlayer(data);
    // The chat pane is told of every complete call, but the sound plays only for the user who is
    // called.
    CGameApp* app = GetGameApp();
    if (app && int_at(data, kCallTargetAt) == app->GetUserID())
        app->PlaySound(kCallSound, kSoundAsync);
}

void CGameNotify::OnLobbyUserEvent(std::span<const std::uint8_t> data)
{
    CGameApp* app = GetGameApp();
    if (app && long_enough(kLobbyUserEvent, data, kUserIdBytes))
        app->PostToHall(kHallServerValue, int_at(data, 0));
}

void CGameNotify::OnLookerLeft(std::span<const std::uint8_t> data)
{
    CGameApp* app = GetGameApp();
    if (!app || !long_enough(kLookerLeft, data, kUserIdBytes))
        return;
    const std::int32_t user = int_at(data, 0);
    PlayerInfo* record = app->FindPlayer(user);
    // A zero id is refused even if some record answers to it.
    if (!record || user == 0)
        return;
    // Only onlookers may be removed here; a seated player's record stays untouched.
    if (!app->IsLookOnUser(user)) {
        net::Nkb_Log("onlooker-left notice refused: user %d is seated", user);
        return;
    }
    // The chat pane comes first because it needs the record while it still describes the user.
    CGameFrameWnd* frame = GetMainFrame();
    if (CGameChatView* chat = frame ? frame->GetChatView() : nullptr)
        chat->OnLookerLeft(*record);
    // The row goes and the record is cleared, so that its slot takes the next onlooker.
    if (CGamePlayerView* players = frame ? frame->GetPlayerView() : nullptr)
        players->RemoveUser(*record);
    else
        record->clear();
}

void CGameNotify::OnSilverShort(std::span<const std::uint8_t> data)
{
    EndTable(kSilverShort, "%s的银子不够了，这一桌游戏结束。", data);
}

void CGameNotify::OnScoreShort(std::span<const std::uint8_t> data)
{
    EndTable(kScoreShort, "%s的积分不够了，这一桌游戏结束。", data);
}

void CGameNotify::OnScoreOverLimit(std::span<const std::uint8_t> data)
{
    EndTable(kScoreOverLimit, "%s的积分超出限制，这一桌游戏结束。", data);
}

// The format must contain "%s": without it, find returns npos and replace throws.
void CGameNotify::EndTable(int id, const char* format, std::span<const std::uint8_t> data)
{
    CGameApp* app = GetGameApp();
    if (!app || !long_enough(id, data, kUserIdBytes))
        return;
    CGameFrameWnd* frame = GetMainFrame();
    const std::string why = "table-end notice " + std::to_string(id);
    // The ending is claimed before the box opens, since the box's loop can dispatch another end
    // notice, which then stops here. With no frame the box is still shown.
    if (frame && !frame->BeginEnding(why.c_str()))
        return;
    const std::string name = app->GetPlayerName(int_at(data, 0));
    std::string text(format);
    // The name is inserted as plain text, so a percent sign in it has no effect.
    text.replace(text.find("%s"), 2, name);
    int seconds = kTableEndBoxSeconds;
    app->GameMessageBox(text, "确定", "取消", &seconds, msgbox_type::kInformation);
    // The frame is looked up again because it may have gone while the box was open. The box's
    // answer is not used: the close follows either way.
    if (CGameFrameWnd* closing = GetMainFrame())
        closing->post_message(CGameFrameWnd::kWmClose, 0, 0);
}

} // namespace client
