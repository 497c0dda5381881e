#pragma once
// The seat painter: for each screen seat, who sits there (chair, user id, name), whether the
// player is ready (the name is shown highlighted), whether the player is the dealer, and the
// folder the player's claim voices are played from. With the GDI table (view kind 1) it also
// lays out and draws each seat's name with the dealer mark beside it; with the engine-drawn scene
// (view kind 2) a redraw request goes to the scene. One object, owned by the application.
//
// Voice folders are drawn without replacement, in chair order, from the sound folders whose names
// begin with '0' (voice kind 0) or '1' (voice kind 1), with the painter's own random generator;
// once a list has run out its first folder is shared; a kind with no folders at all plays from the
// sound folder itself. Folder names that are not one plain folder name are refused.

#include "engine/base/Rect.h"
#include "rules/RandomSource.h"
#include "table/core/CMJSeatMap.h"
#include "table/core/SkinBitmapRes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace table {

class CMJTableConfig;

// A seat font: the stock GUI font at this height and weight, turned by `escapement` tenths of a
// degree (2700 runs downwards, 900 upwards).
struct SeatFont
{
    int height { -16 };
    int weight { 400 };
    int escapement { 0 };
    bool clip_lh_angles { false };
};

// The drawing that the GDI table view supplies for the names.
class ISeatNameCanvas
{
public:
    struct Extent
    {
        int width { 0 };
        int height { 0 };
    };
    virtual ~ISeatNameCanvas() = default;
    virtual Extent MeasureText(const SeatFont& font, std::string_view gbk_text) = 0;
    // Transparent background, the text's top-left corner at x, y.
    virtual void DrawText(const SeatFont& font, int x, int y, std::uint32_t colour,
                          std::string_view gbk_text) = 0;
    // Copies a size x size square of the painter's dealer-mark bitmap (the skin's, as the view's
    // skin library gave it) from (source_x, 0) to x, y, magenta transparent.
    virtual void DrawDealerMark(const SkinBitmapRes& mark, int source_x, int size, int x, int y) = 0;
};

// What the painter asks of the table it names.
class ISeatPainterPort
{
public:
    virtual ~ISeatPainterPort() = default;
    // The seat's hand-row rectangle (the table's seat-rectangle operation).
    virtual engine::Rect SeatArea(int seat) const = 0;
    // View kind 2: the scene redraws the seat's name plate.
    virtual void RedrawSeatName(int seat) = 0;
    // View kind 1: the table view repaints the box (through DrawSeatName).
    virtual void RepaintSeatBox(int seat, const engine::Rect& box) = 0;
};

class CMJSeatPainter : public CMJSeatMap
{
public:
    static constexpr std::uint32_t kReadyColour = 0x00FFFF;
    static constexpr std::uint32_t kNameColour = 0xFFFFFF;

    struct SeatRecord
    {
        int text_x { 0 };
        int text_y { 0 };
        int mark_x { 0 };
        int mark_y { 0 };
        int user_id { 0 };
        int chair { -1 };
        int voice_kind { 0 };
        int ready { 0 };
        int dealer { 0 };
        std::string voice_folder; // a folder on disk ending with '/'; empty while none is known
        std::string name;         // GBK
        std::string display_text; // GBK, what is drawn
    };

    explicit CMJSeatPainter(ITableHost& host);

    virtual CMJTableConfig* GetTableConfig();
    virtual void CreateFonts();
    virtual void DrawAllSeats(ISeatNameCanvas& canvas);
    // The skin's "MJ_ZHUANG" (four marks side by side, one per seat) becomes the dealer mark; the
    // table views call it whenever the skin changes.
    virtual void LoadDealerMark();
    virtual void ReadSeatPlayers();
    virtual void AssignVoiceFolders();
    virtual engine::Rect GetSeatNameRect(int seat) const;
    virtual void DrawSeatName(ISeatNameCanvas& canvas, int seat);
    virtual void SetAllReady(int value);
    virtual void SetAllDealer(int value);
    virtual void SetDealer(int chair, int value);
    virtual void RedrawSeat(int seat);
    virtual void ResetForNewRound();
    // Nobody is ready any more (a hand ended): the marks go and the shown names are redrawn.
    virtual void ClearAllReady();
    // -1 when the chair has no seat.
    virtual int SetReady(int chair);
    virtual void Refresh();

    const SeatRecord& Seat(int seat) const { return m_seats[IsSeat(seat) ? seat : 0]; }
    const SeatFont& NormalFont(int seat) const { return m_fonts[IsSeat(seat) ? seat : 0]; }
    // Null until a skin with the dealer marks was loaded.
    const SkinBitmapRes* DealerMark() const { return m_dealer_mark.get(); }
    // The table the painter redraws through; null until the scene or view sets itself.
    void SetPort(ISeatPainterPort* port) { m_port = port; }
    // Tests install a seeded generator.
    void SetRandomSource(std::unique_ptr<rules::RandomSource> random) { m_random = std::move(random); }

private:
    bool IsSeatShown(int seat) const { return IsSeat(seat) && !(seat == 1 && GetChairCount() == 3); }
    void RedrawShownSeats();
    // The voice folder `name` below the program's sound folder; the sound folder itself for an
    // empty name.
    std::string VoiceFolderPath(const std::string& name) const;
    // Takes a random folder of `list` out of it, or answers `fallback` once it is empty.
    std::string TakeVoiceFolder(std::vector<std::string>& list, const std::string& fallback);

    std::array<SeatRecord, kMaxChairs> m_seats;
    SkinBitmapHandle m_dealer_mark;
    std::array<SeatFont, kMaxChairs> m_fonts;
    ISeatPainterPort* m_port { nullptr };
    std::unique_ptr<rules::RandomSource> m_random { std::make_unique<rules::SeededRandom>() };
};

} // namespace table
