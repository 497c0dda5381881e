#pragma once
// CGameAdvertView: this game's advert pane. Under a 20-pixel strip (the skin's "OperateBK" tiled)
// with two buttons (drawn by the skin library from the skin's state pictures "AdvertPage" and
// "AdvertScores") it shows either the advert page or the score list: one row per seated player,
// with the last hand's and the running result in silver and points, "%d两(%d分)". Button 1815
// shows the list for 5 seconds (a second press starts the 5 seconds again), button 1816 returns
// to the advert at once. The scores start from the table's game data when the client resumes a
// running game or looks on, else from zero, and each hand's result adds to them. Rows are found
// by user id; a player without a row gets one. GUI thread only.

#include "client/panes/CAdvertView.h"
#include "table/panes/ScorePane.h"
#include "table/panes/SkinnedPane.h"

#include <QPixmap>
#include <QTimer>
#include <array>
#include <cstdint>

class QPushButton;

namespace client {
class CGameListCtrl;
}

namespace table {

// The score values per chair: last hand and total, in points and in silver. Totals are kept in 64
// bits so that no sequence of results overflows them.
struct ChairScores
{
    std::array<std::int64_t, 4> last_points {};
    std::array<std::int64_t, 4> total_points {};
    std::array<std::int64_t, 4> last_silver {};
    std::array<std::int64_t, 4> total_silver {};
};

class CGameAdvertView : public client::CAdvertView, public SkinnedPane, public ScorePane
{
    Q_OBJECT
public:
    static constexpr int kShowScoresButton = 1815;
    static constexpr int kShowAdvertButton = 1816;
    static constexpr int kScoreListId = 1;
    static constexpr int kStripHeight = 20;
    static constexpr int kButtonWidth = 65;
    static constexpr int kScoreTimer = 15;
    static constexpr int kScoreShowMs = 5000;
    static constexpr std::uint32_t kListColour = 0xA4DF5E; // COLORREF
    static constexpr int kModeAdvert = 0;
    static constexpr int kModeScores = 1;

    explicit CGameAdvertView(QWidget* parent = nullptr);
    ~CGameAdvertView() override;

    // The list's row height for a pane `cy` high: (cy − 48) / 4, one more below 240, at least 1.
    static int RowHeightFor(int cy);

    int OnCreate() override;
    void OnInitialUpdate() override;
    int OnSize(int type, int cx, int cy) override;
    void ApplySkin() override;
    void UpdateScores(std::span<const std::uint8_t> result) override;
    platform::LResult on_message(platform::Message& message) override;

    void OnShowScores();
    void OnShowAdvert();
    void ShowMode();
    // The timer's end: back to the advert.
    void OnScoreTimer();

    int Mode() const { return m_mode; }
    const ChairScores& Scores() const { return m_scores; }
    client::CGameListCtrl& ScoreList() { return *m_list; }
    QPushButton* ScoresButton() const { return m_show_scores; }
    QPushButton* AdvertButton() const { return m_show_advert; }
    bool ScoreTimerRunning() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnGameEntered(platform::Message& message);
    void TakeGameDataScores();
    void BuildScoreColumns();
    // The row of the chair's player (added when missing); nothing for an empty chair.
    void ShowChairRow(int chair);
    void lay_out(int cx, int cy);
    void fit_row(int row);

    client::CGameListCtrl* m_list { nullptr }; // children of the pane
    QPushButton* m_show_advert { nullptr };
    QPushButton* m_show_scores { nullptr };
    QTimer m_timer;
    QPixmap m_strip;
    int m_mode { kModeAdvert };
    int m_row_height { 1 };
    ChairScores m_scores;
};

} // namespace table
