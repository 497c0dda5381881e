#pragma once
// CMJGameTableView2: the table view of the engine-drawn scene, the one the frame makes in this
// game. It sets the engine's screen up at its first update, passes no wheel, left double click or
// middle button on to the engine, keeps the turn clock as its game timer (id 10000, every
// second), and gives the mahjong code the view's services: the clock's restart and stop, the
// after-hand reset and the layout of the scene, the flat buttons' lit colours and the reload of
// the skin's bitmaps. The table scene and the seat painter are the application's.
//
// GUI thread only.

#include "table/frame/CQDGameTableView.h"
#include "table/panes/SkinnedPane.h"

#include <QFont>

namespace client {
class CFlatButton;
}

namespace table {

class CMJSeatPainter;
class IMJFrameHost;
class TableScene;

class CMJGameTableView2 : public CQDGameTableView, public SkinnedPane
{
    Q_OBJECT
public:
    static constexpr platform::TimerId kClockTimerId = 10000;
    // The lit colour of an enabled flat button, COLORREF of RGB(214, 0, 0).
    static constexpr std::uint32_t kLitColour = 0x0000D6;

    explicit CMJGameTableView2(IMJFrameHost& app, QWidget* parent = nullptr);
    ~CMJGameTableView2() override;

    // The turn clock: timer 10000 every second, replacing a running one.
    platform::TimerId StartGameTimer() override;
    // The table has closed: the clock stops.
    void EndGame() override { StopClock(); }
    void StopClock() { StopGameTimer(); }
    // While the clock runs: set again with the same id and period.
    void RestartClock();
    void ResetAfterHand();
    void RelayoutScene();
    // Enabling lights the button (its resting, hovered and focused back colours) and enables it;
    // disabling resets its colours and disables it.
    void EnableFlatButton(client::CFlatButton& button, bool enable);
    void CreateFonts();
    // The scene's skin bitmaps, then the seat painter's dealer mark.
    void ReloadSkinBitmaps();
    void ApplySkin() override { ReloadSkinBitmaps(); }

    TableScene* GetTableScene() const;
    CMJSeatPainter* GetSeatPainter() const;
    const QFont& TitleFont() const { return m_title_font; }
    const QFont& DigitFont() const { return m_digit_font; }

private:
    IMJFrameHost& m_app;
    QFont m_title_font;
    QFont m_digit_font;
};

} // namespace table
