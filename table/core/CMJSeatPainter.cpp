/*
 * Keeps a record per screen seat and turns it into a drawn name, a dealer mark and a voice folder.
 * ReadSeatPlayers fills the records from the host first, because AssignVoiceFolders picks by the
 * voice kind stored there. Later changes come by chair or for the whole table, and redraw requests
 * leave through the port. With view kind 1 the table view answers such a request by calling
 * DrawSeatName, which lays the text out in the box from GetSeatNameRect. SetDealer, SetAllDealer
 * and SetAllReady change the records only, so their caller has to request the redraw.
 */
#include "table/core/CMJSeatPainter.h"

#include "engine/base/EngineLog.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "table/core/CMJTableConfig.h"
#include "table/core/TableHost.h"

#include <algorithm>

namespace table {

namespace {

constexpr int kDownwards = 2700;
constexpr int kUpwards = 900;
constexpr int kMarkGap = 6;

// A folder name from the listing, usable as one path component.
bool is_folder_name(const std::string& name)
{
    // The checked text must equal the name unchanged, so a name that the check would alter is
    // refused rather than used in altered form. The ".." test looks anywhere in the name, so
    // "0a..b" is refused too.
    const auto checked = platform::RelativeName::from_outside(name);
    return checked && checked->text() == name && name.find('/') == std::string::npos &&
           name.find("..") == std::string::npos;
}

// Keeps the listing's order, because AssignVoiceFolders takes the first folder left as the
// default; refused names are logged and dropped.
std::vector<std::string> checked_folders(const std::vector<std::string>& names)
{
    std::vector<std::string> kept;
    for (const std::string& name : names) {
        if (is_folder_name(name)) {
            kept.push_back(name);
        } else {
            engine::WriteDailyLog("语音目录名称错误:%s", name.c_str());
        }
    }
    return kept;
}

} // namespace

CMJSeatPainter::CMJSeatPainter(ITableHost& host) : CMJSeatMap(host)
{
    // During construction this runs the painter's own CreateFonts, even when a derived class
    // overrides it.
    CreateFonts();
}

CMJTableConfig* CMJSeatPainter::GetTableConfig()
{
    return Host().GetTableConfig();
}

void CMJSeatPainter::CreateFonts()
{
    // Bold fonts are never drawn with, so only the normal ones are kept.
    m_fonts[0] = SeatFont { .escapement = kDownwards, .clip_lh_angles = true };
    m_fonts[1] = SeatFont {};
    m_fonts[2] = SeatFont { .escapement = kUpwards, .clip_lh_angles = true };
    m_fonts[3] = SeatFont {};
}

void CMJSeatPainter::LoadDealerMark()
{
    m_dealer_mark = Host().skinppGetBitmapRes("MJ_ZHUANG");
}

void CMJSeatPainter::ReadSeatPlayers()
{
    for (int seat = 0; seat < kMaxChairs; ++seat) {
        const int chair = SeatToChair(seat);
        if (chair < 0) {
            continue; // the empty top seat of a three-chair table
        }
        SeatRecord& record = m_seats[seat];
        record.chair = chair;
        // An empty chair gets voice kind 0, so it still takes a folder from the first list in
        // AssignVoiceFolders.
        const client::PlayerInfo* player = Host().GetSeatPlayer(chair);
        record.user_id = player ? player->user_id() : 0;
        record.voice_kind = player ? player->voice_kind() : 0;
        record.name = player ? player->user_name() : std::string {};
    }
    AssignVoiceFolders();
}

// A path that find_below answers wins; otherwise the checked relative name is put behind the
// program folder, and if that is refused too, the plain sound folder stays. The name "01" is
// looked up as "sound/01".
std::string CMJSeatPainter::VoiceFolderPath(const std::string& name) const
{
    const std::string program = platform::with_trailing_slash(Host().GetProgramFolder());
    const std::string relative = name.empty() ? std::string("sound") : "sound/" + name;
    std::string folder = program + "sound";
    if (const auto found = platform::find_below(program, relative)) {
        folder = *found;
    } else if (const auto checked = platform::RelativeName::from_outside(relative)) {
        folder = program + checked->text();
    }
    return platform::with_trailing_slash(folder);
}

std::string CMJSeatPainter::TakeVoiceFolder(std::vector<std::string>& list, const std::string& fallback)
{
    if (list.empty()) {
        return fallback;
    }
    // The empty test above must come first, since the index has to lie below the list's size for
    // the read and the erase.
    const auto index = m_random->below(static_cast<std::uint32_t>(list.size()));
    std::string name = list[index];
    list.erase(list.begin() + index);
    return name;
}

void CMJSeatPainter::AssignVoiceFolders()
{
    std::vector<std::string> listed_a;
    std::vector<std::string> listed_b;
    Host().ListSoundFolders(listed_a, listed_b);
    std::vector<std::string> list_a = checked_folders(listed_a);
    std::vector<std::string> list_b = checked_folders(listed_b);
    // With no usable folder in either list the records keep the voice folders they had.
    if (list_a.empty() && list_b.empty()) {
        return;
    }
    // Each list's first folder is its default; a list empty from the start has no folder name
    // for a default, so its kind plays from the sound folder itself.
    const std::string default_a = list_a.empty() ? std::string {} : list_a.front();
    // The defaults are copied before the loop because the draws erase from the lists. With "01"
    // and "02" listed and three players of kind 0, two players get one folder each and the third
    // gets "01".
    const std::string default_b = list_b.empty() ? std::string {} : list_b.front();
    for (int chair = 0; chair < GetChairCount(); ++chair) {
        const int seat = ChairToSeat(chair);
        if (seat < 0) {
            continue;
        }
        SeatRecord& record = m_seats[seat];
        if (record.voice_kind == 0) {
            record.voice_folder = VoiceFolderPath(TakeVoiceFolder(list_a, default_a));
        } else if (record.voice_kind == 1) {
            record.voice_folder = VoiceFolderPath(TakeVoiceFolder(list_b, default_b));
        } else {
            record.voice_folder = VoiceFolderPath({}); // an unknown kind: the sound folder itself
        }
    }
}

engine::Rect CMJSeatPainter::GetSeatNameRect(int seat) const
{
    // Without a port there is no hand-row area to place the box by, so the answer is an empty
    // rectangle.
    if (!m_port || !IsSeat(seat)) {
        return {};
    }
    const CMJTableConfig* config = Host().GetTableConfig();
    const int length = config ? config->GetNameBoxLength() : 250;
    const int thickness = config ? config->GetNameBoxThickness() : 24;
    const engine::Rect area = m_port->SeatArea(seat);
    engine::Rect box;
    switch (seat) {
    case 0:
    case 2:
        // The box touches the hand row on its inner side: right of the row for the left seat, left
        // of it for the right seat.
        box.left = seat == 0 ? area.right : area.left - thickness;
        box.right = box.left + thickness;
        // Centres the box along the hand row: a row starting at 100 and 400 high, with length 250,
        // gives top 175 and bottom 425.
        box.top = area.top + (area.height() - length) / 2;
        box.bottom = box.top + length;
        break;
    default:
        box.left = area.left + (area.width() - length) / 2;
        box.right = box.left + length;
        box.top = seat == 1 ? area.bottom : area.top - thickness;
        box.bottom = box.top + thickness;
        break;
    }
    return box;
}

void CMJSeatPainter::DrawSeatName(ISeatNameCanvas& canvas, int seat)
{
    if (GetViewKind() != 1 || !IsSeat(seat)) {
        return;
    }
    // These sizes and fallbacks must match those in GetSeatNameRect, or the text is centred for a
    // different box than the one repainted.
    const CMJTableConfig* config = Host().GetTableConfig();
    const int length = config ? config->GetNameBoxLength() : 250;
    const int thickness = config ? config->GetNameBoxThickness() : 24;
    const engine::Rect box = GetSeatNameRect(seat);
    SeatRecord& record = m_seats[seat];
    record.display_text = record.name;
    // The width is used as the run along the box's length and the height as the size across it,
    // for the turned fonts too.
    const ISeatNameCanvas::Extent extent = canvas.MeasureText(m_fonts[seat], record.display_text);
    const int w = extent.width;
    const int h = extent.height;
    // A dealer's name gives up one mark square, so name and mark are centred together; the gap is
    // not counted in.
    const int d = record.dealer ? thickness : 0;
    switch (seat) {
    case 0:
        // Text running downwards has its top-left corner at the right edge of the glyphs, hence
        // the plus. With thickness 24, length 250 and a dealer's text of 100 by 16, x is left + 20
        // and y is top + 87; the mark starts at top + 57 and ends 6 before the text.
        record.text_x = box.left + (thickness + h) / 2;
        record.text_y = box.top + (length - w - d) / 2 + d;
        record.mark_x = box.left;
        record.mark_y = record.text_y - d - kMarkGap;
        break;
    case 2:
        // Text running upwards starts at its lower end. With the same numbers y is top + 163, the
        // text reaches up to top + 63, and the mark sits below the start at top + 169.
        record.text_x = box.left + (thickness - h) / 2;
        record.text_y = box.top + (length + w + d) / 2 - d;
        record.mark_x = box.left;
        record.mark_y = record.text_y + kMarkGap;
        break;
    default:
        record.text_x = box.left + (length - w - d) / 2 + d;
        record.text_y = box.top + (thickness - h) / 2;
        record.mark_x = record.text_x - d - kMarkGap;
        record.mark_y = box.top;
        break;
    }
    canvas.DrawText(m_fonts[seat], record.text_x, record.text_y, record.ready ? kReadyColour : kNameColour,
                    record.display_text);
    if (record.dealer && m_dealer_mark) {
        // The marks lie side by side in seat order, so with thickness 24 seat 3 copies from x =
        // 72.
        canvas.DrawDealerMark(*m_dealer_mark, thickness * seat, thickness, record.mark_x, record.mark_y);
    }
}

void CMJSeatPainter::DrawAllSeats(ISeatNameCanvas& canvas)
{
    for (int seat = 0; seat < kMaxChairs; ++seat) {
        if (IsSeatShown(seat)) {
            DrawSeatName(canvas, seat);
        }
    }
}

void CMJSeatPainter::SetAllReady(int value)
{
    for (SeatRecord& record : m_seats) {
        record.ready = value;
    }
}

void CMJSeatPainter::SetAllDealer(int value)
{
    for (SeatRecord& record : m_seats) {
        record.dealer = value;
    }
}

void CMJSeatPainter::SetDealer(int chair, int value)
{
    // Other seats keep their marks, so moving the dealer needs SetAllDealer(0) first, as in
    // ResetForNewRound.
    const int seat = ChairToSeat(chair);
    if (seat >= 0) {
        m_seats[seat].dealer = value;
    }
}

void CMJSeatPainter::RedrawSeat(int seat)
{
    if (!m_port || !IsSeat(seat)) {
        return;
    }
    // The scene draws the name plate itself and needs only the seat; the GDI view needs the box to
    // repaint.
    if (GetViewKind() != 1) {
        m_port->RedrawSeatName(seat);
        return;
    }
    m_port->RepaintSeatBox(seat, GetSeatNameRect(seat));
}

void CMJSeatPainter::ResetForNewRound()
{
    SetAllDealer(0);
    SetAllReady(1);
    if (const CMJTableConfig* config = Host().GetTableConfig()) {
        // The old marks are already cleared here. A dealer chair of -1, the answer without table
        // data, maps to no seat and leaves the table without a mark.
        SetDealer(config->GetDealerChair(), 1);
    }
    RedrawShownSeats();
}

void CMJSeatPainter::ClearAllReady()
{
    SetAllReady(0);
    RedrawShownSeats();
}

void CMJSeatPainter::RedrawShownSeats()
{
    for (int seat = 0; seat < kMaxChairs; ++seat) {
        if (IsSeatShown(seat)) {
            RedrawSeat(seat);
        }
    }
}

int CMJSeatPainter::SetReady(int chair)
{
    const int seat = ChairToSeat(chair);
    if (seat < 0) {
        return -1;
    }
    m_seats[seat].ready = 1;
    RedrawSeat(seat);
    return 0;
}

void CMJSeatPainter::Refresh()
{
    ResetForNewRound();
}

} // namespace table
