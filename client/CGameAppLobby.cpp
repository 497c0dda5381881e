// The lobby side of the application object: the hand-over text, the table snapshot and its
// look-ups, the messages to the lobby's window.
#include "client/CGameApp.h"

#include "client/core/HallReport.h"
#include "net/NkbLog.h"
#include "platform/FileSystem.h"
#include "platform/LobbyLink.h"

#include <chrono>
#include <cstdio>

namespace client {

namespace {

// Used as the timeout of both lobby_send calls, the registration and the report; PostToHall posts
// without one.
constexpr std::chrono::milliseconds kHallSendTimeout { 5000 };

// SeatRecord relies on this test before casting the chair to size_t, where -1 would become a huge
// index.
bool valid_chair(int chair)
{
    return chair >= 0 && chair < kMaxSeats;
}

// The last part of a path ('/' is never a GBK trail byte).
std::string file_name(const std::string& path)
{
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string comes back;
    // "/opt/hall/game" gives "game".
    return path.substr(path.rfind('/') + 1);
}

} // namespace

// Writes the same fault twice: to the daily log and, behind the program's file name, to stderr.
void CGameApp::TellStartFault(const std::string& what) const
{
    // The text goes through "%s" because it may hold percent signs, which would be read as
    // conversions in a format string.
    net::Nkb_Log("%s", what.c_str());
    // The daily log keeps GBK; a terminal reads the file system's bytes.
    const std::string shown = platform::native_name(what).value_or(what);
    std::fprintf(stderr, "%s: %s\n", file_name(OwnExecutablePath()).c_str(), shown.c_str());
    std::fflush(stderr);
}

// False means there is no table to join. A standalone run returns true without parsing, so
// m_handover keeps the values it had.
bool CGameApp::ParseCommandLine()
{
    if (m_standalone)
        return true;
    std::string fault;
    auto values = ParseHandOverLine(m_command_line, m_default_port, &fault);
    if (!values) {
        // Whoever started the program from a shell is told why, on one line.
        if (m_command_line.empty())
            fault = "no hand-over line: the game lobby starts this program and hands it the table to "
                    "join; to play at a local table, run scripts/play from the source folder";
        TellStartFault("hand-over refused: " + fault);
        // The answer decides only whether the lobby is started; the result is false either way, as
        // this run still has no hand-over.
        if (ShowPlainMessageBox("该程序必须从游戏大厅中启动,是否启动游戏大厅？", BoxKind::Question) ==
            BoxAnswer::Yes)
            StartLobby();
        return false;
    }
    m_handover = *values;
    // A chair out of range is logged but does not refuse the hand-over; SeatRecord answers null
    // for it.
    if (!valid_chair(m_handover.chair_no))
        net::Nkb_Log("hand-over chair %d is not a seat", m_handover.chair_no);
    return true;
}

// Takes the snapshot in three steps: parse, check the seats, check the own record. A parse failure
// keeps the old snapshot; the later checks run on m_snapshot itself, so the new one is already in
// place when they return false.
bool CGameApp::StoreTableInfo(std::span<const std::uint8_t> payload)
{
    SnapshotParse parsed = ParseTableSnapshot(payload);
    if (!parsed.snapshot) {
        net::Nkb_Log("table snapshot of %zu bytes refused: %s", payload.size(), describe(parsed.fault));
        return false;
    }
    m_snapshot = *parsed.snapshot;
    const int seats = m_snapshot.counts.seat_count();
    for (int i = 0; i < seats; ++i) {
        // SeatRecord finds a seat by index while GetPlayerChair reads the chair from the record,
        // so the two must agree: a record at index 2 that names chair 3 is refused.
        if (m_snapshot.seats[static_cast<std::size_t>(i)].chair() != i) {
            net::Nkb_Log("table snapshot refused: seat %d names chair %d", i,
                         m_snapshot.seats[static_cast<std::size_t>(i)].chair());
            return false;
        }
    }
    // The lobby's hand-over and the snapshot must describe the same user: same id, same look-on
    // state, same chair. FillEnterGame later combines values from both.
    const PlayerInfo* own = FindPlayer(m_handover.user_id);
    if (!own || own->look_on() != m_handover.look_on || own->chair() != m_handover.chair_no) {
        net::Nkb_Log("table snapshot refused: own record of user %d missing or different",
                     m_handover.user_id);
        return false;
    }
    return true;
}

// A user id of 0 marks a free looker slot. The first free one is filled, without a search for the
// same user in another slot; false means all are taken.
bool CGameApp::StoreLooker(const PlayerInfo& record)
{
    for (auto& slot : m_snapshot.lookers) {
        if (slot.user_id() == 0) {
            slot = record;
            return true;
        }
    }
    return false;
}

// Registers the frame twice: its message target with the status thread, its window with the lobby.
// The first comes before the early return, so a standalone run gets it too; with no m_frame it
// posts 0, and the status thread then drops socket notifications.
void CGameApp::RegisterMainWnd(std::int32_t frame_wnd)
{
    // The status thread relays the socket's notifications to the frame's message target.
    if (m_comm_thread)
        m_comm_thread->post(kStatusMainWindow, nullptr,
                            m_frame ? static_cast<std::int32_t>(m_frame->message_handle()) : 0);
    if (m_standalone || !IsHallAlive())
        return;
    platform::LobbyRecord record { kHallRegister,
                                   static_cast<std::uint32_t>(frame_wnd),
                                   static_cast<std::uint32_t>(m_handover.table_no),
                                   {} };
    platform::lobby_send(static_cast<std::uint32_t>(m_handover.hall_wnd), record, kHallSendTimeout);
}

void CGameApp::ReportToHall(std::int32_t frame_wnd)
{
    if (m_standalone || !IsHallAlive())
        return;
    // The fields are filled by position, so their order must match HallReportFields; swapped
    // integers would still compile. The minor version stands last, apart from the major one.
    HallReportFields fields {
        frame_wnd,        m_handover.user_id, m_handover.table_no,      m_handover.chair_no,
        m_required_major, m_handover.look_on, m_game_ran_at_disconnect, m_handover.game_id,
        m_required_minor
    };
    auto bytes = BuildHallReport(fields);
    platform::LobbyRecord record { platform::kWmCopyData, HallReportKind(fields), 0,
                                   std::vector<std::uint8_t>(bytes.begin(), bytes.end()) };
    platform::lobby_send(static_cast<std::uint32_t>(m_handover.hall_wnd), record, kHallSendTimeout);
}

// Only posts, so unlike the two sends it does not wait out a timeout. It makes no IsHallAlive test
// and leaves failure to the result of lobby_post.
bool CGameApp::PostToHall(std::uint32_t message, std::int32_t lparam)
{
    if (m_standalone)
        return false;
    const std::int32_t frame = m_frame ? m_frame->window_handle() : 0;
    platform::LobbyRecord record {
        message, static_cast<std::uint32_t>(frame), static_cast<std::uint32_t>(lparam), {}
    };
    return platform::lobby_post(static_cast<std::uint32_t>(m_handover.hall_wnd), record);
}

bool CGameApp::IsHallAlive() const
{
    // The sign is tested first: a negative handle would turn into a large unsigned one in the
    // cast, and 0 means that no lobby window was handed over.
    return m_handover.hall_wnd > 0 &&
           platform::lobby_window_exists(static_cast<std::uint32_t>(m_handover.hall_wnd));
}

// Seats are searched before lookers, so a user in both is found as seated. The pointer leads into
// m_snapshot, whose contents change with the next StoreTableInfo. An id of 0 can match an unused
// slot, so callers must rule it out.
const PlayerInfo* CGameApp::FindPlayer(int user_id) const
{
    for (const auto& seat : m_snapshot.seats)
        if (seat.user_id() == user_id)
            return &seat;
    for (const auto& looker : m_snapshot.lookers)
        if (looker.user_id() == user_id)
            return &looker;
    return nullptr;
}

PlayerInfo* CGameApp::FindPlayer(int user_id)
{
    // Casting const away is sound here because this overload runs only on a non-const object.
    return const_cast<PlayerInfo*>(static_cast<const CGameApp*>(this)->FindPlayer(user_id));
}

// Null means a chair out of range, not an empty seat; an empty seat still yields its record.
const PlayerInfo* CGameApp::SeatRecord(int chair) const
{
    if (!valid_chair(chair))
        return nullptr;
    return &m_snapshot.seats[static_cast<std::size_t>(chair)];
}

// User name "wang" with nickname "leo" gives "wang[leo]"; without a nickname the user name stands
// alone.
std::string CGameApp::SeatDisplayName(const PlayerInfo& record)
{
    const std::string nick = record.nick_name();
    return nick.empty() ? record.user_name() : record.user_name() + "[" + nick + "]";
}

int CGameApp::GetSeatUserID(int chair) const
{
    const PlayerInfo* seat = SeatRecord(chair);
    return seat ? seat->user_id() : 0;
}

std::string CGameApp::GetSeatName(int chair) const
{
    const PlayerInfo* seat = SeatRecord(chair);
    return seat ? seat->user_name() : std::string();
}

std::string CGameApp::GetSeatDisplayName(int chair) const
{
    const PlayerInfo* seat = SeatRecord(chair);
    return seat ? SeatDisplayName(*seat) : std::string();
}

std::string CGameApp::GetPlayerName(int user_id) const
{
    const PlayerInfo* record = FindPlayer(user_id);
    return record ? record->user_name() : std::string();
}

std::string CGameApp::GetPlayerDisplayName(int user_id) const
{
    const PlayerInfo* record = FindPlayer(user_id);
    return record ? SeatDisplayName(*record) : std::string();
}

// An unknown user gives -1, because 0 is a valid chair.
int CGameApp::GetPlayerChair(int user_id) const
{
    const PlayerInfo* record = FindPlayer(user_id);
    return record ? record->chair() : -1;
}

int CGameApp::GetPlayerPortrait(int user_id) const
{
    const PlayerInfo* record = FindPlayer(user_id);
    return record ? record->portrait() : 0;
}

// The three colour flags read separate fields of the record. An unknown user gives 0 in each of
// them.
int CGameApp::GetPlayerColourFlag1(int user_id) const
{
    const PlayerInfo* record = FindPlayer(user_id);
    return record ? record->friend_flag() : 0;
}

int CGameApp::GetPlayerColourFlag2(int user_id) const
{
    const PlayerInfo* record = FindPlayer(user_id);
    return record ? record->unwelcome_flag() : 0;
}

int CGameApp::GetPlayerColourFlag3(int user_id) const
{
    const PlayerInfo* record = FindPlayer(user_id);
    return record ? record->known_flag() : 0;
}

int CGameApp::IsPlayerFlagBit12(int user_id) const
{
    const PlayerInfo* record = FindPlayer(user_id);
    // The && binds before the ?:, so a missing record never has its flags read, and the masked bit
    // is reduced to 1 or 0.
    return record && (record->flags() & PlayerInfo::kPrivilegedBit) ? 1 : 0;
}

// Seats are checked first, so a user who is both seated and listed as a looker counts as seated.
// An unknown user also gives 0.
int CGameApp::IsLookOnUser(int user_id) const
{
    for (const auto& seat : m_snapshot.seats)
        if (seat.user_id() == user_id)
            return 0;
    for (const auto& looker : m_snapshot.lookers)
        if (looker.user_id() == user_id)
            return 1;
    return 0;
}

int CGameApp::IsExitBlocked() const
{
    return (m_snapshot.info.option_word() & TableInfo::kExitBlockedBit) ? 1 : 0;
}

} // namespace client
