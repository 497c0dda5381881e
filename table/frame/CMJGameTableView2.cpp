/*
 * Passes the mahjong code's requests on to the table scene and the seat painter, asking the frame
 * host for them on each call instead of keeping pointers. A null scene or painter turns the
 * request into a no-op. The clock calls share StartGameTimerAs, and the two fonts stay
 * default-constructed until CreateFonts runs.
 */
#include "table/frame/CMJGameTableView2.h"

#include "client/controls/CFlatButton.h"
#include "host/media/FaceMap.h"
#include "table/base/TableScene.h"
#include "table/core/CMJSeatPainter.h"
#include "table/frame/MJFrameHost.h"

#include <QFontMetrics>
#include <algorithm>

namespace table {

namespace {

// The running view passes none of these on to the engine.
constexpr engine::HostInputOptions kRunningViewInput { .wheel = false,
                                                       .double_click = false,
                                                       .middle_button = false };
constexpr int kTitleFontPixels = 16;
constexpr int kDigitFontPixels = 40;
constexpr int kDigitFontWidth = 24;

} // namespace

CMJGameTableView2::CMJGameTableView2(IMJFrameHost& app, QWidget* parent)
    : CQDGameTableView(parent, kRunningViewInput), m_app(app)
{
    // Has to be set before the engine starts, since the flag is ignored afterwards.
    SetInitOnAttach(1);
}

CMJGameTableView2::~CMJGameTableView2() = default;

platform::TimerId CMJGameTableView2::StartGameTimer()
{
    return StartGameTimerAs(kClockTimerId);
}

void CMJGameTableView2::RestartClock()
{
    // A zero id means no clock is running, so a restart never starts a stopped one.
    if (GameTimer() != 0)
        StartGameTimerAs(GameTimer());
}

void CMJGameTableView2::ResetAfterHand()
{
    if (TableScene* scene = GetTableScene())
        scene->ResetAfterHand();
}

void CMJGameTableView2::RelayoutScene()
{
    if (TableScene* scene = GetTableScene())
        scene->RelayoutScene();
}

void CMJGameTableView2::EnableFlatButton(client::CFlatButton& button, bool enable)
{
    if (enable) {
        for (std::uint8_t index :
             { client::CFlatButton::kBackOut, client::CFlatButton::kBackIn, client::CFlatButton::kBackFocus })
            button.SetColor(index, kLitColour, false);
    } else {
        button.ResetColors(false);
    }
    button.setEnabled(enable);
}

void CMJGameTableView2::CreateFonts()
{
    m_title_font = QFont(QString::fromLatin1(media::FamilyForFace("楷体_GB2312")));
    m_title_font.setPixelSize(kTitleFontPixels);
    m_title_font.setBold(true);
    m_digit_font = QFont(QString::fromLatin1(media::FamilyForFace("System")));
    m_digit_font.setPixelSize(kDigitFontPixels);
    // The face's letters stretched to the asked width of 24 pixels.
    const int natural = QFontMetrics(m_digit_font).averageCharWidth();
    // The width is measured after the pixel size is set, because the stretch is a percentage of
    // it: a natural width of 16 gives 24 * 100 / 16 = 150. The test avoids dividing by zero, and
    // the clamp keeps to the range setStretch accepts.
    if (natural > 0)
        m_digit_font.setStretch(std::clamp(kDigitFontWidth * 100 / natural, 1, 4000));
}

void CMJGameTableView2::ReloadSkinBitmaps()
{
    if (TableScene* scene = GetTableScene())
        scene->ReloadSkinBitmaps();
    // Tested apart from the scene, so the dealer mark reloads even when there is no scene.
    if (CMJSeatPainter* painter = GetSeatPainter())
        painter->LoadDealerMark();
}

TableScene* CMJGameTableView2::GetTableScene() const
{
    return m_app.GetTableScene();
}

CMJSeatPainter* CMJGameTableView2::GetSeatPainter() const
{
    return m_app.GetSeatPainter();
}

} // namespace table
