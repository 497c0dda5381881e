#pragma once
// The seat map: the server numbers the players by chair (0 to chair count - 1), the screen shows
// them by seat (0 left, 1 top, 2 right, 3 bottom), and the own chair always sits at seat 3.
// Own chair -> seat 3, the next chair -> seat 0, the opposite chair -> seat 1, the previous chair
// -> seat 2; with three chairs seat 1 stays empty. Play passes seat 3 -> 2 -> 1 -> 0 -> 3.
//
// The base of the seat painter, the table configuration and the table's core, which share its
// chair count, wall side count, third value and view kind. The own chair is the host's, read at
// every call. A chair or seat that maps to nothing answers -1, so no caller indexes with it.

#include <cstdint>

namespace table {

class ITableHost;

class CMJSeatMap
{
public:
    static constexpr int kMaxChairs = 4;

    explicit CMJSeatMap(ITableHost& host) : m_host(host) {}
    virtual ~CMJSeatMap() = default;
    CMJSeatMap(const CMJSeatMap&) = delete;
    CMJSeatMap& operator=(const CMJSeatMap&) = delete;

    // The two seats beside a seat (with 3 chairs the empty top seat is left out); -1, -1 for a
    // chair count other than 3 or 4. A seat outside 0-3 leaves both unchanged.
    virtual void GetNeighbourSeats(int seat, int& first, int& second) const;
    // The two opponents other than the given one; any other seat leaves both unchanged.
    virtual void GetOtherSeats(int seat, int& first, int& second) const;
    virtual int SeatToChair(int seat) const;
    // The seat that plays after / before the given one.
    virtual int NextSeat(int seat) const;
    virtual int PrevSeat(int seat) const;
    virtual int OppositeSeat(int seat) const;
    virtual int ChairToSeat(int chair) const;
    virtual int PrevChair(int chair) const;
    virtual int NextChair(int chair) const;
    virtual int OppositeChair(int chair) const;
    virtual int GetMainViewWidth() const;
    virtual int GetMainViewHeight() const;
    // The host's PlayGameSound: 0 when the sound played.
    virtual int PlaySound(int sound_id, std::uint32_t flags);

    // Set by the application's setters. A chair count outside 1-4 is refused (logged).
    void SetChairCount(int count);
    void SetSeatParam2(int wall_sides) { m_wall_sides = wall_sides; }
    void SetSeatParam3(int value) { m_third_value = value; }
    void SetViewKind(int kind) { m_view_kind = kind; }
    int GetChairCount() const { return m_chair_count; }
    int GetWallSideCount() const { return m_wall_sides; }
    int GetSeatParam3() const { return m_third_value; }
    int GetViewKind() const { return m_view_kind; }

    ITableHost& Host() const { return m_host; }
    // The own chair, or -1 when the host's is not a chair of this table.
    int OwnChair() const;
    bool IsChair(int chair) const { return chair >= 0 && chair < m_chair_count; }
    static bool IsSeat(int seat) { return seat >= 0 && seat < kMaxChairs; }

private:
    ITableHost& m_host;
    int m_chair_count { 4 };
    int m_wall_sides { 4 };
    int m_third_value { 1 };
    int m_view_kind { 1 };
};

} // namespace table
