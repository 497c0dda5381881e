/*
 * Translates between the table's chair numbers and the seats as the local player sees them, with
 * the own chair on seat 3. Each translation asks the host for the own chair anew, so nothing is
 * cached, and gives -1 while there is none. Chairs wrap at the chair count, while seats wrap at
 * four, skipping the vacant seat 1 with three chairs.
 */
#include "table/core/CMJSeatMap.h"

#include "engine/base/EngineLog.h"
#include "table/core/TableHost.h"

namespace table {

void CMJSeatMap::SetChairCount(int count)
{
    // A refused count leaves the old one in force. The lower bound also keeps the modulo in
    // NextChair and PrevChair defined.
    if (count < 1 || count > kMaxChairs) {
        engine::WriteDailyLog("座位数错误:%d", count);
        return;
    }
    m_chair_count = count;
}

int CMJSeatMap::OwnChair() const
{
    const int own = m_host.GetChairNO();
    return IsChair(own) ? own : -1;
}

void CMJSeatMap::GetNeighbourSeats(int seat, int& first, int& second) const
{
    if (!IsSeat(seat)) {
        // first and second stay as the caller set them.
        return;
    }
    if (m_chair_count == 4) {
        const bool side_seat = seat == 0 || seat == 2;
        first = side_seat ? 1 : 0;
        second = side_seat ? 3 : 2;
    } else if (m_chair_count == 3) {
        static constexpr int kFirst[kMaxChairs] = { 2, 0, 0, 0 };
        static constexpr int kSecond[kMaxChairs] = { 3, 2, 3, 2 };
        first = kFirst[seat];
        second = kSecond[seat];
    } else {
        first = -1;
        second = -1;
    }
}

void CMJSeatMap::GetOtherSeats(int seat, int& first, int& second) const
{
    switch (seat) {
    case 0:
        first = 2;
        second = 1;
        break;
    case 1:
        first = 0;
        second = 2;
        break;
    case 2:
        first = 0;
        second = 1;
        break;
    default:
        break;
    }
}

int CMJSeatMap::SeatToChair(int seat) const
{
    const int own = OwnChair();
    if (own < 0) {
        return -1;
    }
    switch (seat) {
    case 0:
        return NextChair(own);
    case 1: {
        // Without a fourth chair nobody sits opposite.
        const int chair = m_chair_count == kMaxChairs ? OppositeChair(own) : -1;
        return IsChair(chair) ? chair : -1;
    }
    case 2:
        return PrevChair(own);
    case 3:
        return own;
    default:
        return -1;
    }
}

int CMJSeatMap::NextSeat(int seat) const
{
    if (!IsSeat(seat)) {
        return -1;
    }
    if (m_chair_count == 3 && seat == 2) {
        return 0;
    }
    // Seat numbers run down: 3, 2, 1, 0, then 3 again. Adding 3 instead of subtracting 1 avoids a
    // negative remainder.
    return (seat + 3) % 4;
}

int CMJSeatMap::PrevSeat(int seat) const
{
    if (!IsSeat(seat)) {
        return -1;
    }
    if (m_chair_count == 3 && seat == 0) {
        return 2;
    }
    return (seat + 1) % 4;
}

int CMJSeatMap::OppositeSeat(int seat) const
{
    return IsSeat(seat) ? (seat + 2) % 4 : -1;
}

int CMJSeatMap::ChairToSeat(int chair) const
{
    const int own = OwnChair();
    if (own < 0 || !IsChair(chair)) {
        return -1;
    }
    if (chair == own) {
        return 3;
    }
    if (chair == NextChair(own)) {
        return 0;
    }
    if (chair == PrevChair(own)) {
        return 2;
    }
    // This test must follow the other two: with three chairs and own chair 0, chair 2 is both the
    // previous and, by the four-seat rule, the opposite one, and it belongs on seat 2.
    if (chair == OppositeChair(own)) {
        return 1;
    }
    return -1;
}

int CMJSeatMap::PrevChair(int chair) const
{
    // Adding the count first keeps chair 0 from going negative: with 4 chairs, (4 + 0 - 1) % 4 =
    // 3.
    return IsChair(chair) ? (m_chair_count + chair - 1) % m_chair_count : -1;
}

int CMJSeatMap::NextChair(int chair) const
{
    return IsChair(chair) ? (chair + 1) % m_chair_count : -1;
}

int CMJSeatMap::OppositeChair(int chair) const
{
    // The rule of the four-seat table; with three chairs it may name chair 3, which is nobody.
    return chair >= 0 && chair < kMaxChairs ? (chair + 2) % 4 : -1;
}

int CMJSeatMap::GetMainViewWidth() const
{
    return m_host.GetMainViewWidth();
}

int CMJSeatMap::GetMainViewHeight() const
{
    return m_host.GetMainViewHeight();
}

int CMJSeatMap::PlaySound(int sound_id, std::uint32_t flags)
{
    return m_host.PlayGameSound(sound_id, flags);
}

} // namespace table
