#pragma once
// The table's headless core: the state of one hand (the tile records of TableRecords.h, the drag
// record, the claim choices, the message log) and the operations on it that need no window and no
// engine object: tile arithmetic and claim tests, the hand updates of melds, the wall geometry
// and the restores from the table configuration, the rectangles of every area at both screen
// resolutions, the record layouts, the meld placements per seat, and the own hand's sorting,
// marks, dealing and drag and drop.
//
// Every operation is virtual and named as the table classes name it, so the table class chain
// (engine object, mahjong table, scene, game scene) inherits them and replaces what it must. What
// depends on the game variant comes through virtual answers (tile total, hand sizes, flower
// places, rule flags; base values here), the table configuration, the host (own chair, onlooker,
// resolution) and the tile metrics. What needs the engine is asked through the pure "port"
// operations at the end (view size, system bar, delayed events, sprite moves, cursor and capture);
// the binders and the clock are virtual operations that do nothing here.
//
// Everything runs on the GUI thread. Data from the server (through the configuration and the
// meld records) is checked before it indexes anything: a refusal is logged and play goes on.

#include "engine/base/Rect.h"
#include "rules/MJTile.h"
#include "table/core/CMJSeatMap.h"
#include "table/core/CMJTableConfig.h"
#include "table/core/GameMessageLog.h"
#include "table/core/TableRecords.h"
#include "table/core/TileMetrics.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace table {

// Engine events the table schedules for itself.
constexpr int kEventDealStep = 210003;
constexpr int kEventDealEnd = 210004;
constexpr int kDealStepMs = 500;
// Program sounds and their flag words.
constexpr int kSoundTileMove = 29100;
constexpr int kSoundDealStep = 29103;
constexpr std::uint32_t kSoundAsync = 0x1;
constexpr std::uint32_t kSoundNoStop = 0x10;

struct ViewPoint
{
    int x { 0 };
    int y { 0 };
};

class MJTableCore : public CMJSeatMap
{
public:
    explicit MJTableCore(ITableHost& host);
    ~MJTableCore() override;

    // ---- Configuration and the variant's answers.
    // The application's configuration; an empty one (all zero) while the host has none.
    virtual CMJTableConfig& GetTableConfig();
    const CMJTableConfig& GetTableConfig() const { return const_cast<MJTableCore&>(*this).GetTableConfig(); }
    virtual std::uint32_t GetRuleFlags() const { return 0; }
    virtual int GetTileTotal() const { return 152; }
    virtual int GetFlowerSlots() const { return 0; }
    virtual int GetHandSlotCount() const { return 18; }
    virtual int GetHandSize() const { return 14; }
    virtual int GetCentreWidth() const { return 212; }
    virtual int GetCentreHeight() const { return 120; }
    const TileMetrics& GetTileMetrics() const { return m_metrics; }
    void SetTileMetrics(const TileMetrics& metrics) { m_metrics = metrics; }

    // ---- Records.
    // kind 1 wall[index] (seat ignored), 2 and 3 hands[seat][index], 4 flowers, 5 rivers,
    // 6 pending[seat] (index ignored); null for any other kind or an index outside its array.
    MJTile* GetTileRecord(int kind, int seat, int index);
    const MJTile* GetTileRecord(int kind, int seat, int index) const;

    // ---- Message log and turn reset.
    virtual void LogGameMessage(std::int32_t message_id, std::span<const std::uint8_t> body);
    const GameMessageLog& GetMessageLog() const { return m_message_log; }
    void ClearMessageLog() { m_message_log.Clear(); }
    // The over-time counter and the local-operation flag back to 0.
    virtual void ResetTurnState();
    // Every layout in the order of a new hand: wall, wall in use, hands, rivers, pending tiles,
    // flowers; then the clock and the turn state.
    virtual void ClearTable();

    // ---- Tile arithmetic and claim tests.
    virtual int CanKong(const TileList& hand, TileId discard, TileList& out) const;
    virtual int CanChow(const TileList& hand, TileId discard, TileList& out) const;
    virtual int CanPong(const TileList& hand, TileId discard, TileList& out) const;
    virtual int GetTileSuit(TileId id) const;
    virtual int GetTileValue(TileId id) const;
    // The sort and claim kind: the wildcard's substitute counts as the wildcard's kind unless the
    // configuration keeps it under its own.
    virtual int GetTileKind(TileId id) const;
    virtual std::array<TileId, 4> GetSameKindTiles(TileId id) const;
    virtual int GetTilePicture(TileId id) const;
    virtual bool IsFlowerTile(TileId id) const;
    virtual bool IsWildTile(TileId id) const;
    virtual bool IsWildSubstituteTile(TileId id) const;

    // ---- Hand bookkeeping.
    virtual int HasDrawnTile(int seat) const;
    // The ids of the seat's used concealed records among the first GetHandSize, in record order.
    virtual int GetHandTiles(int seat, TileList& out) const;
    // The list's ids (not -1) into records 0, 1, ... (never over a placed meld); the count written.
    virtual int CopyTilesToHand(int seat, const TileList& list);
    virtual void ClearHandMarks();
    virtual void MoveFirstTileToDrawnSlot(int seat);
    virtual void TakePongTiles(int seat, const MJMeldRecord& meld);
    virtual void TakeKongTiles(int seat, const MJMeldRecord& meld);
    virtual void TakeConcealedKongTiles(int seat, const MJMeldRecord& meld);
    virtual void PlaceChowMeld(int seat, const MJMeldRecord& meld);
    virtual void PlacePongMeld(int seat, const MJMeldRecord& meld);
    virtual void PlaceKongMeld(int seat, const MJMeldRecord& meld);
    virtual void PlaceConcealedKong(int seat, const MJMeldRecord& meld);
    virtual void PlaceUpgradedKong(int seat, const MJMeldRecord& meld);
    virtual int GetLastDiscardIndex(int seat) const;
    virtual int CountFlowers(int seat) const;

    // ---- Wall.
    // Stacks of two tiles on each wall side; all zero for a tile total and side count that do not
    // divide into stacks.
    virtual void GetWallSideStacks(std::array<int, 4>& out) const;
    virtual int GetWallStacks(int seat) const;
    virtual int GetWallStart(int seat) const;
    virtual engine::Rect GetIndicatorRect() const;
    virtual void RestoreWall();
    virtual void RestoreFlowers();

    // ---- Rectangles (view coordinates).
    virtual int GetCentreLift() const;
    virtual engine::Rect GetCentreRect() const;
    virtual int GetSeatRowLength(int seat) const;
    virtual int GetSeatRowDepth(int seat) const;
    virtual int GetHandRowX(int seat) const;
    virtual int GetHandRowY(int seat) const;
    virtual engine::Rect GetSeatRect(int seat) const;
    virtual engine::Rect GetPendingTileRect(int seat) const;
    virtual engine::Rect GetRiverRect(int seat) const;
    virtual engine::Rect GetFlowerAreaRect(int seat) const;
    virtual engine::Rect GetFlowerRect(int seat) const;
    virtual engine::Rect GetWallRect(int seat) const;
    virtual engine::Rect GetWallTileRect(int index) const;
    // A large-tile rectangle centred on the indicator's wall tile; all zero without one.
    virtual engine::Rect GetIndicatorTileRect() const;
    virtual int GetOwnTileY() const;
    virtual int GetOwnTileRaisedY() const;
    virtual engine::Rect GetClockRect() const;
    virtual engine::Rect GetBankerInfoRect() const;
    virtual engine::Rect GetDiceRect() const;

    // ---- Layouts and the other areas.
    virtual void LayoutHands();
    virtual void LayoutRivers();
    virtual void LayoutFlowers();
    virtual void LayoutWall();
    virtual void ClearPendingTiles();
    virtual void SetWallUsed(int flag);
    virtual void SetRiversUsed(int flag);
    virtual void SetPendingTilesUsed(int flag);
    virtual int IsPendingTileUsed(int seat) const;
    virtual void AddDiscard(int seat, TileId tile);
    virtual void RestoreRivers();
    virtual void RestorePendingTile();
    virtual void ShowConcealedFaceUp(int seat);

    // ---- Melds and face-up hands per seat.
    virtual void PongMeldSeat0(const MJMeldRecord& meld);
    virtual void PongMeldSeat1(const MJMeldRecord& meld);
    virtual void PongMeldSeat2(const MJMeldRecord& meld);
    virtual void PongMeldSeat3(const MJMeldRecord& meld);
    virtual void ChowMeldSeat0(const MJMeldRecord& meld);
    virtual void ChowMeldSeat1(const MJMeldRecord& meld);
    virtual void ChowMeldSeat2(const MJMeldRecord& meld);
    virtual void ChowMeldSeat3(const MJMeldRecord& meld);
    virtual void PlaceKongMeldSeat0(const MJMeldRecord& meld);
    virtual void PlaceKongMeldSeat1(const MJMeldRecord& meld);
    virtual void PlaceKongMeldSeat2(const MJMeldRecord& meld);
    virtual void PlaceKongMeldSeat3(const MJMeldRecord& meld);
    virtual void ConcealedKongSeat0(const MJMeldRecord& meld);
    virtual void ConcealedKongSeat1(const MJMeldRecord& meld);
    virtual void ConcealedKongSeat2(const MJMeldRecord& meld);
    virtual void ConcealedKongSeat3(const MJMeldRecord& meld);
    virtual void UpgradeKongSeat0(const MJMeldRecord& meld);
    virtual void UpgradeKongSeat1(const MJMeldRecord& meld);
    virtual void UpgradeKongSeat2(const MJMeldRecord& meld);
    virtual void UpgradeKongSeat3(const MJMeldRecord& meld);
    virtual void PrepareUpgradedKong(int seat, const MJMeldRecord& meld);
    virtual void RestoreMelds();
    virtual void SetDrawnTile(int seat, TileId tile);
    // The list's ids (not -1) into records 1, 2, ... (never over a placed meld); the count.
    virtual int CopyTilesToConcealed(int seat, const TileList& list);
    virtual void ShowHandFaceUp(int seat, const TileList& list);
    virtual void ShowHandFaceUpSeat0(const TileList& list);
    virtual void ShowHandFaceUpSeat1(const TileList& list);
    virtual void ShowHandFaceUpSeat2(const TileList& list);
    virtual void ShowHandFaceUpSeat3(const TileList& list);
    virtual void LayoutHandSeat0(const TileList& list);
    virtual void LayoutHandSeat1(const TileList& list);
    virtual void LayoutHandSeat2(const TileList& list);
    virtual void LayoutHandSeat3(const TileList& list);

    // ---- Hand records and the own hand.
    virtual bool IsHandKnown(int seat) const;
    virtual int GetLastConcealed(int seat) const;
    virtual int FindHandTile(int seat, TileId tile) const;
    virtual void RemoveTileFromHand(int seat, TileId tile);
    virtual void InsertDrawnTile(int seat);
    virtual void SortHand(HandRow& records, int first, int last);
    virtual void CopyTilesAfterDrawnSlot(int seat, const TileList& list);
    virtual void DealOwnHand();
    virtual void DealAnimation();
    virtual void OnDealStep(int seat);
    virtual void MarkChowCandidates();
    virtual void MarkKongCandidates();
    virtual int MarkFlowerCandidates();
    virtual bool HasDisabledTile() const;
    virtual int GetRaisedTiles(TileList& out) const;
    virtual int GetHandTilesExcept(TileList& out, int start, TileId tile) const;
    virtual int CountHandKinds(rules::MJTileCounts& counts) const;
    virtual std::array<TileId, 3> GetOtherSameKindTiles(TileId tile) const;
    virtual int CountTiles(const TileList& list) const;
    virtual void ClearTileList(TileList& list) const;
    virtual void RemoveFromTileList(TileList& list, TileId tile) const;
    virtual int HitTestHandTile(int x, int y) const;
    virtual int HitTestTileColumn(int x, int y) const;
    virtual void DropDraggedTile(int target);
    virtual void SnapBackOwnTiles();
    virtual void FinishDragAtCursor();
    virtual int EndTileDrag(int flags, int x, int y);

    // ---- Filled by the scene (nothing here).
    virtual void ShowHandTiles(int /*seat*/) {}
    virtual void ShowWall() {}
    virtual void ResetClock() {}

    // The drag record, the claim choices and the counters the turn reset clears.
    MJDragState& DragState() { return m_drag; }
    ClaimChoices& ClaimChoiceBlock() { return m_claims; }
    MJClaimChoice& ClaimChoice(ClaimKind kind) { return m_claims[static_cast<int>(kind)]; }
    int& OverTimeCounter() { return m_over_time; }
    int& LocalOperationFlag() { return m_local_operation; }

protected:
    // ---- Ports to the engine object and the scene.
    // The engine's logical view.
    virtual int view_width() const = 0;
    virtual int view_height() const = 0;
    // Height of the system bar's button frame.
    virtual int system_bar_height() const = 0;
    // Delivers `code` with `data` to the table's own event handling after `delay_ms`.
    virtual void schedule_event(int code, int data, int delay_ms) = 0;
    // Moves a hand record's bound pool sprite to a centre in view coordinates.
    virtual void move_tile_sprite(int object, int x, int y) = 0;
    virtual void release_mouse_capture() = 0;
    // The cursor in the table view's client coordinates.
    virtual ViewPoint cursor_in_table_view() const = 0;
    // The operation bar shows the choices anew (after the flowers were marked).
    virtual void refresh_operation_bar() = 0;

    // ---- Bounds every loop uses: the variant's answers clamped to the arrays.
    int tile_total() const;
    int hand_slots() const;
    int hand_size() const;
    int flower_slots() const;
    HandRow& hand(int seat) { return m_hands[seat]; }
    const HandRow& hand(int seat) const { return m_hands[seat]; }
    // Top records of the meld blocks, first meld first (17, 13, 9, 5 for 18 hand slots).
    std::array<int, 4> meld_block_tops() const;
    // The highest record a copy into the seat's concealed records may write.
    int concealed_limit(int seat) const;
    // The list's ids (not -1) into records first, first + 1, ... up to that limit; the count.
    int copy_ids(int seat, const TileList& list, int first);
    // Rivers and flower rows: 36 records per seat, restored from per-chair id lists and counts.
    static_assert(kRiverRecords == kFlowerRecords);
    using RecordRows = std::array<std::array<MJTile, kRiverRecords>, kSeats>;
    using TileRows = std::int32_t[kSeats][kRiverRecords];
    void restore_rows(const TileRows& ids, const std::int32_t (&counts)[kSeats], RecordRows& rows);
    // Moves tile, dimming and joker mark (what travels with a tile) from one record to another.
    static void move_tile(MJTile& to, const MJTile& from);
    // The top record of the seat's pong that a tile of `tile`'s kind upgrades to a kong: the first
    // meld block whose top record is laid with a tile of that kind; -1 when there is none.
    int upgrade_block(int seat, TileId tile) const;

    std::array<MJTile, kWallRecords> m_wall {};
    std::array<HandRow, kSeats> m_hands {};
    RecordRows m_rivers {};
    RecordRows m_flowers {};
    std::array<MJTile, kSeats> m_pending {};
    MJDragState m_drag {};
    ClaimChoices m_claims {};
    GameMessageLog m_message_log;
    int m_over_time { 0 };
    int m_local_operation { 0 };
    TileMetrics m_metrics {};

private:
    template <typename Arg> using SeatOperations = std::array<void (MJTableCore::*)(const Arg&), kSeats>;
    template <typename Arg> void for_seat(int seat, const SeatOperations<Arg>& operations, const Arg& arg);

    enum class MeldFamily
    {
        Pong,
        Chow,
        Kong,
        ConcealedKong,
    };
    void PlaceMeld(int seat, const MJMeldRecord& meld, MeldFamily family);
    void UpgradeKong(int seat, const MJMeldRecord& meld);
    void LayOutFaceUp(int seat, const TileList& list, bool from_drawn_record);
    int FreeMeldBlock(int seat) const;
    void TakeUnknownTiles(int seat);
    void DisableOwnConcealed(int value);

    std::unique_ptr<CMJTableConfig> m_empty_config;
};

} // namespace table
