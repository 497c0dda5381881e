/*
 * Paints the mahjong table through an off-screen buffer and passes mouse, button and timer events
 * to the table object. A change marks the buffer stale, and the next paint event redraws
 * background, seats and table into it before copying the exposed part to the screen. The table and
 * the seat painter are asked from the host at each use and may be null. Both learn of this view in
 * the constructor and are cut loose in the destructor. OnSize and ApplySkin renew the background
 * copy that painting starts from.
 */
#include "table/frame/CMJGameTableView.h"

#include "client/CGameApp.h"
#include "client/controls/CFlatButton.h"
#include "host/qt/gdi/Colour.h"
#include "platform/IniFile.h"
#include "platform/qt/GbkQt.h"
#include "platform/qt/SkinLibrary.h"
#include "table/base/CMJTableBase.h"
#include "table/base/TableScene.h"
#include "table/core/CMJSeatPainter.h"
#include "table/core/ChatMarkup.h"
#include "table/core/HandDump.h"
#include "table/core/TextFormat.h"
#include "table/frame/MJFrameHost.h"
#include "table/net/CMJGameConnect.h"
#include "table/panes/SkinPicture.h"
#include "table/panes/TableSkin.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <string>

namespace table {

namespace {

constexpr int kDialogUnitX = 7;  // pixels per 4 horizontal dialog units
constexpr int kDialogUnitY = 14; // pixels per 8 vertical dialog units
constexpr int kLookButtonWidth = 70;
constexpr int kStartButtonWidth = 80;
constexpr int kStartButtonHeight = 30;
constexpr int kStartButtonRise = 160;
constexpr platform::TimerId kLookTimer = 7;
constexpr int kLookWaitMs = 15000;
constexpr int kLookSound = 29010;
constexpr std::uint32_t kLookSoundFlags = 5;
constexpr int kLookTextColour = 2906200;
constexpr int kMouseLeft = 0x1;
constexpr int kMouseRight = 0x2;

struct ControlSpec
{
    int id;
    const char* caption;
    int x, y, w, h; // dialog units
};
// Form 140.
constexpr ControlSpec kForm[] {
    { gdi_control::kStart, "", 115, 120, 55, 18 }, { gdi_control::kLookAtHand, "请求看牌", 0, 140, 50, 18 },
    { gdi_control::kPass, "过", 114, 82, 20, 18 }, { gdi_control::kHu, "胡", 141, 82, 20, 18 },
    { gdi_control::kKong, "豆", 168, 82, 20, 18 }, { gdi_control::kPong, "碰", 195, 82, 20, 18 },
    { gdi_control::kChow, "吃", 222, 82, 20, 18 },
};

// Multiplies before dividing, so each value is rounded down just once. The start button's 115,
// 120, 55, 18 become x 805 / 4 = 201, y 210, width 96 and height 31.
QRect dialog_rect(const ControlSpec& c)
{
    return QRect(c.x * kDialogUnitX / 4, c.y * kDialogUnitY / 8, c.w * kDialogUnitX / 4,
                 c.h * kDialogUnitY / 8);
}

// Left gives 1, right 2 and both together 3; other buttons and keyboard modifiers are not
// reported.
int key_flags(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? kMouseLeft : 0) | (buttons & Qt::RightButton ? kMouseRight : 0);
}

// The seat painter's names and dealer marks drawn with the drawing layer.
class DcSeatCanvas final : public ISeatNameCanvas
{
public:
    // The drawing context is borrowed, so the canvas must not outlive it; RepaintBuffer keeps both
    // on its own stack.
    explicit DcSeatCanvas(gdi::Dc& dc) : m_dc(dc) {}
    Extent MeasureText(const SeatFont& font, std::string_view text) override
    {
        // Measuring and drawing build the font through the same to_font, so the measured size fits
        // the text drawn later.
        const gdi::FontScope scope(m_dc, to_font(font));
        const gdi::Size size = m_dc.GetTextExtent(text);
        return { size.cx, size.cy };
    }
    void DrawText(const SeatFont& font, int x, int y, std::uint32_t colour, std::string_view text) override
    {
        const gdi::FontScope scope(m_dc, to_font(font));
        // Mode and text colour are put back afterwards, because the same context goes on to the
        // table's own painting.
        const gdi::BkMode mode = m_dc.SetBkMode(gdi::BkMode::kTransparent);
        const gdi::ColorRef previous = m_dc.SetTextColor(colour);
        m_dc.TextOut(x, y, text);
        m_dc.SetTextColor(previous);
        m_dc.SetBkMode(mode);
    }
    void DrawDealerMark(const SkinBitmapRes& mark, int source_x, int size, int x, int y) override
    {
        // source_x picks one square from the mark's picture: with size 20 and source_x 40, columns
        // 40 to 59 are copied, and pixels in the key colour are left out.
        m_dc.TransparentCopy(x, y, size, size, SkinPicture::Of(mark), source_x, 0, gdi::kKeyMagenta);
    }

private:
    // Just these three fields are carried over; the face and the rest keep the defaults of
    // gdi::Font.
    static gdi::Font to_font(const SeatFont& f)
    {
        gdi::Font font;
        font.height = f.height;
        font.weight = f.weight;
        font.escapement = f.escapement;
        return font;
    }
    gdi::Dc& m_dc;
};

} // namespace

CMJGameTableView::CMJGameTableView(IMJFrameHost& app, QWidget* parent)
    : CGameTableView(kTemplateId, parent), m_app(app.GetFrameworkApp()), m_host(app)
{
    // Without tracking, Qt reports moves only while a mouse button is held, and the table would
    // not see the pointer pass over the tiles.
    setMouseTracking(true);
    // The buttons are made before the table learns of this view, so a control it asks for from
    // then on can be found.
    make_buttons();
    SetBackgroundColour(m_table_colour);
    if (CMJTableBase* table = GetTable())
        table->AttachView(this, &m_input);
    if (CMJSeatPainter* painter = GetSeatPainter())
        painter->SetPort(this);
}

// The clock is stopped first, then both partners drop their pointers, since the table and the
// painter belong to the host and would otherwise keep the address of a destroyed view.
CMJGameTableView::~CMJGameTableView()
{
    StopGameTimer();
    if (CMJTableBase* table = GetTable())
        table->AttachView(nullptr, nullptr);
    if (CMJSeatPainter* painter = GetSeatPainter())
        painter->SetPort(nullptr);
}

engine::Rect CMJGameTableView::SeatArea(int seat) const
{
    const CMJTableBase* table = GetTable();
    return table ? table->GetSeatRect(seat) : engine::Rect {};
}

// Seat and box are ignored: the buffer is rebuilt as a whole, so a change in one seat box repaints
// the table.
void CMJGameTableView::RepaintSeatBox(int /*seat*/, const engine::Rect& /*box*/)
{
    RedrawTable();
}

void CMJGameTableView::make_buttons()
{
    for (const ControlSpec& c : kForm) {
        // The range test relies on the claim ids running together from kPass to kChow. A new id
        // placed between them would also become a flat button and take the claim skin.
        const bool claim = c.id >= gdi_control::kPass && c.id <= gdi_control::kChow;
        QAbstractButton* button = claim ? static_cast<QAbstractButton*>(new client::CFlatButton(this))
                                        : static_cast<QAbstractButton*>(new QPushButton(this));
        button->setText(gbk::to_qstring(c.caption));
        button->setGeometry(dialog_rect(c));
        // A click then leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
        const int id = c.id;
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
        m_controls[c.id] = button;
    }
}

// The cast gives null both when there is no scene and when the scene is of another kind, so
// callers test the result before using it.
CMJTableBase* CMJGameTableView::GetTable() const
{
    return dynamic_cast<CMJTableBase*>(m_host.GetTableScene());
}

CMJSeatPainter* CMJGameTableView::GetSeatPainter() const
{
    return m_host.GetSeatPainter();
}

// Bit n stands for the n-th control in the order of m_controls; with just the first and third
// clickable the result is 1 + 4 = 5. The bit also advances past hidden controls, so each keeps its
// place as long as the set is unchanged, and 64 controls are the limit.
std::uint64_t CMJGameTableView::ClickableState() const
{
    std::uint64_t lit = 0;
    int bit = 0;
    for (const auto& [id, button] : m_controls) {
        // isVisibleTo answers as if this view were shown, so a hidden window does not clear the
        // bits.
        if (button->isVisibleTo(this) && button->isEnabled())
            lit |= std::uint64_t { 1 } << bit;
        ++bit;
    }
    return lit;
}

QAbstractButton* CMJGameTableView::Control(int id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// ---- Timers ----

platform::TimerId CMJGameTableView::StartGameTimer()
{
    return StartGameTimerAs(kClockTimerId);
}

// Restarts a running clock under the id it already has; 0 means that no clock runs, and then none
// is started.
void CMJGameTableView::RestartClock()
{
    if (GameTimer() != 0)
        StartGameTimerAs(GameTimer());
}

void CMJGameTableView::OnTimer(platform::TimerId id)
{
    if (CMJTableBase* table = GetTable())
        table->OnTimer(static_cast<std::uintptr_t>(id));
}

// ---- Game entered, end of hand, look-at-hand ----

platform::LResult CMJGameTableView::on_message(platform::Message& message)
{
    if (message.id == client::kPaneGameEntered) {
        on_game_entered();
        return 0;
    }
    return CGameTableView::on_message(message);
}

void CMJGameTableView::on_game_entered()
{
    CMJSeatPainter* painter = GetSeatPainter();
    CMJTableBase* table = GetTable();
    CMJTableConfig* config = m_host.GetTableConfig();
    // The seat players are read first, so that the refresh and the redraw below work with the new
    // ones.
    if (painter)
        painter->ReadSeatPlayers();
    const bool look_on = m_app.IsLookOn() != 0;
    // A hand is restored only while one is running, and only for an onlooker or a player with
    // table data. A player without table data gets the start button instead, and an onlooker gets
    // the look-at-hand button.
    if ((m_app.HasTableData() || look_on) && config && config->IsHandRunning() && table) {
        table->RestoreTable();
        if (painter)
            painter->Refresh();
    }
    if (!look_on && !m_app.HasTableData())
        ShowControl(gdi_control::kStart, true);
    if (look_on)
        ShowControl(gdi_control::kLookAtHand, true);
    RedrawTable();
}

void CMJGameTableView::ResetAfterHand()
{
    // Does nothing while a clock runs, so the table is not cleared under a game that is still
    // being timed.
    if (!m_app.GetMainFrame() || GameTimer() != 0)
        return;
    if (CMJTableConfig* config = m_host.GetTableConfig())
        config->SetStateWord(0);
    m_stale = true;
    CMJTableBase* table = GetTable();
    if (table)
        table->ClearTable();
    if (CMJSeatPainter* painter = GetSeatPainter())
        painter->SetAllDealer(0); // the ready marks went at the result
    RedrawTable();
    if (!m_app.IsLookOn())
        ShowControl(gdi_control::kStart, true);
    if (table)
        table->ShowBars(0);
}

void CMJGameTableView::request_look_at_hand()
{
    CMJTableBase* table = GetTable();
    CMJTableConfig* config = m_host.GetTableConfig();
    // Only an onlooker may ask, only during a running hand, and only while the watched hand is
    // still unknown.
    if (!m_app.IsLookOn() || !table || table->IsHandKnown(kOwnSeat) || !config || !config->IsHandRunning())
        return;
    m_app.PlaySound(kLookSound, kLookSoundFlags);
    set_timer(kLookTimer, std::chrono::milliseconds(kLookWaitMs));
    // Disabled as the timer starts, so further clicks send no second request while it stays so.
    EnableControl(gdi_control::kLookAtHand, false);
    if (auto* connect = dynamic_cast<CMJGameConnect*>(m_app.GetConnect())) {
        std::string text;
        connect->SendLookAtHandAsk(text);
    }
    // The name is placed inside a line with colour markup, so it is escaped first; a name that
    // looks like a tag would otherwise be read as one.
    const std::string name = EscapeMarkupText(m_app.GetSeatDisplayName(m_app.GetChairNO()));
    m_app.ShowChatText(FormatText(" <c=%d>请求%s给我看牌\r\n", kLookTextColour, name.c_str()));
}

void CMJGameTableView::OnCommand(int id)
{
    CMJTableBase* table = GetTable();
    if (!table)
        return;
    switch (id) {
    case gdi_control::kStart:
        table->OnStartButton();
        break;
    case gdi_control::kLookAtHand:
        request_look_at_hand();
        break;
    case gdi_control::kPong:
        table->OnPongButton();
        break;
    case gdi_control::kKong:
        table->OnKongButton();
        break;
    case gdi_control::kChow:
        table->OnChowButton();
        break;
    case gdi_control::kHu:
        table->OnHuCommand();
        break;
    case gdi_control::kPass:
        table->OnPassButton();
        break;
    default:
        // Extra buttons are numbered from kFirstExtra, so the id kFirstExtra + 2 runs operation 2.
        // Other ids are ignored.
        if (id >= gdi_control::kFirstExtra && id <= gdi_control::kLastExtra)
            table->RunExtraOperation(id - gdi_control::kFirstExtra);
        break;
    }
    note_places();
}

// ---- Layout, fonts, skin ----

void CMJGameTableView::LayoutControls(int width, int height)
{
    const CMJTableConfig* config = m_host.GetTableConfig();
    const int thickness = config ? config->GetNameBoxThickness() : 24;
    // The rectangle holds edges, not a size: at height 600 and thickness 24 the button covers 576
    // to 600 at the left border.
    MoveControl(gdi_control::kLookAtHand, { 0, height - thickness, kLookButtonWidth, height });
    // Centred across the view: width 800 gives 400 - 40 = 360 to 440, and height 600 puts the
    // button at 440 to 470.
    const int sx = width / 2 - kStartButtonWidth / 2;
    const int sy = height - kStartButtonRise;
    MoveControl(gdi_control::kStart, { sx, sy, sx + kStartButtonWidth, sy + kStartButtonHeight });
    if (CMJTableBase* table = GetTable())
        table->LayoutBars();
    note_places();
}

int CMJGameTableView::OnSize(int type, int cx, int cy)
{
    m_stale = true;
    const int result = CGameTableView::OnSize(type, cx, cy);
    // Copied after the base class has handled the size; taken earlier, it would be the picture
    // from before the resize.
    m_background = CachedBackground().isNull() ? gdi::Bitmap {} : gdi::Bitmap(CachedBackground().toImage());
    if (Control(gdi_control::kStart))
        LayoutControls(cx, cy);
    return result;
}

void CMJGameTableView::CreateFonts()
{
    m_button_font = gdi::ImageDc::ToQFont(gdi::Font { .face = "楷体_GB2312", .height = -16, .weight = 700 });
    m_large_font =
        gdi::ImageDc::ToQFont(gdi::Font { .face = "System", .height = 40, .weight = 700, .width = 24 });
}

void CMJGameTableView::OnInitialUpdate()
{
    CGameTableView::OnInitialUpdate();
    // The loop below hands out m_button_font, so the fonts have to exist by then.
    CreateFonts();
    const TableSkin skin;
    for (auto& [id, button] : m_controls) {
        button->setFont(m_button_font);
        if (id >= gdi_control::kPass && id <= gdi_control::kChow)
            skin.AttachButton(button);
    }
    if (CMJTableBase* table = GetTable())
        table->ClearTable();
}

void CMJGameTableView::ApplySkin()
{
    const platform::SkinLibrary& library = platform::SkinLibrary::process();
    // The default colour is used both without a skin and when the skin's file has no TableColor
    // entry.
    m_table_colour = library.has_skin()
                         ? static_cast<std::uint32_t>(platform::profile_int(
                               library.catalog().skin_ini(), "CommColors", "TableColor", kDefaultTableColour))
                         : kDefaultTableColour;
    SetBackgroundColour(m_table_colour);
    const TableSkin skin;
    SetBackgroundPicture(skin.skinppGetBitmapRes("TableCloth").toImage());
    RebuildBackground();
    // Picture, rebuild and copy have to follow in this order; a copy taken before the rebuild
    // would still show the previous cloth.
    m_background = CachedBackground().isNull() ? gdi::Bitmap {} : gdi::Bitmap(CachedBackground().toImage());
    if (CMJTableBase* table = GetTable())
        table->InitTable();
    if (CMJSeatPainter* painter = GetSeatPainter())
        painter->LoadDealerMark();
    RedrawTable();
}

// ---- Buttons ----

void CMJGameTableView::EnableControl(int control, bool on)
{
    if (QAbstractButton* button = Control(control)) {
        button->setEnabled(on);
        // Only the claim buttons are flat buttons, so start and look-at-hand change just their
        // enabled state. An enabled claim button gets one colour for its three backgrounds, and
        // disabling brings its own colours back.
        if (auto* flat = qobject_cast<client::CFlatButton*>(button)) {
            if (on)
                for (std::uint8_t index : { client::CFlatButton::kBackOut, client::CFlatButton::kBackIn,
                                            client::CFlatButton::kBackFocus })
                    flat->SetColor(index, 0x0000D6, false);
            else
                flat->ResetColors(false);
        }
    }
    note_places();
}

void CMJGameTableView::ShowControl(int control, bool show)
{
    if (QAbstractButton* button = Control(control)) {
        // The skin has to be told while the button is still shown, so this precedes setVisible.
        if (!show)
            TableSkin().BeforeHide(button);
        button->setVisible(show);
    }
    note_places();
}

bool CMJGameTableView::IsControlVisible(int control) const
{
    const QAbstractButton* button = Control(control);
    // isHidden looks at the button's own flag, so a button that was shown counts as visible even
    // while the window is not on screen.
    return button && !button->isHidden();
}

void CMJGameTableView::MoveControl(int control, const engine::Rect& r)
{
    // An inverted rectangle gives a size of 0 instead of a negative one.
    if (QAbstractButton* button = Control(control))
        button->setGeometry(r.left, r.top, std::max(r.width(), 0), std::max(r.height(), 0));
}

void CMJGameTableView::SetControlText(int control, const std::string& text)
{
    if (QAbstractButton* button = Control(control))
        button->setText(gbk::to_qstring(text));
}

std::string CMJGameTableView::ControlText(int control) const
{
    const QAbstractButton* button = Control(control);
    return button ? gbk::from_qstring(button->text()) : std::string {};
}

// The test hook's places: every claim or start button the player may press now.
void CMJGameTableView::note_places()
{
    // Leaves at once unless the hand dump is on, so the many callers cost next to nothing in
    // normal play.
    if (!IsHandDumpOn())
        return;
    static constexpr std::pair<int, const char*> kNames[] {
        { gdi_control::kStart, "start" }, { gdi_control::kPong, "pong" }, { gdi_control::kKong, "kong" },
        { gdi_control::kChow, "chow" },   { gdi_control::kHu, "hu" },     { gdi_control::kPass, "pass" }
    };
    for (const auto& [id, name] : kNames) {
        const QAbstractButton* b = Control(id);
        if (b && !b->isHidden() && b->isEnabled())
            DumpPlaceForTest(name, ScreenBox { b->x(), b->y(), b->x() + b->width(), b->y() + b->height() });
    }
    const CMJTableBase* table = GetTable();
    if (!table)
        return;
    const engine::Rect row = table->GetSeatRect(kOwnSeat);
    std::vector<PlacedTile> tiles;
    for (int i = 0; i < table->GetHandSize(); ++i) {
        const MJTile* r = table->GetTileRecord(static_cast<int>(PoolKind::Hand), kOwnSeat, i);
        // Tile positions are relative to the seat's rectangle and are moved into view coordinates
        // here: with the row at 100 and nX 84, the box runs from 184 to 226.
        if (r && r->bUsed && r->bInHand)
            tiles.push_back({ r->nTile, ScreenBox { row.left + r->nX, row.top + r->nY, row.left + r->nX + 42,
                                                    row.top + r->nY + 60 } });
    }
    // The tiles count as playable only for a seated player whose turn it is, who has drawn a tile
    // and has no claim waiting.
    const bool playable = !m_app.IsLookOn() && table->PW_GetPointTo() == kOwnDirection &&
                          table->HasDrawnTile(kOwnSeat) && table->GetWaitKind() == wait_kind::kNone;
    DumpOwnTilesForTest(playable, tiles);
}

// ---- Painting ----

void CMJGameTableView::RedrawTable()
{
    // Nothing is drawn here. The flag and the queued update let several changes in a row end in a
    // single rebuild at the next paint.
    m_stale = true;
    update();
}

void CMJGameTableView::rebuild_buffer_if_stale()
{
    if (m_buffer.Width() != width() || m_buffer.Height() != height()) {
        m_buffer.Resize(width(), height());
        m_stale = true;
    }
    if (m_stale && width() > 0 && height() > 0) {
        // Cleared before painting, so that a redraw asked for while the buffer is being filled is
        // kept for the next paint and not wiped out.
        m_stale = false;
        RepaintBuffer();
    }
}

void CMJGameTableView::RepaintBuffer()
{
    std::unique_ptr<gdi::Dc> dc = OpenBuffer();
    if (!dc)
        return;
    // Painted from back to front: the cloth, then the seats, then the table over both.
    PaintBackground(*dc, engine::Rect { 0, 0, width(), height() });
    if (CMJSeatPainter* painter = GetSeatPainter()) {
        DcSeatCanvas canvas(*dc);
        painter->DrawAllSeats(canvas);
    }
    if (CMJTableBase* table = GetTable())
        table->PaintTable(*dc);
    m_painted = true;
}

std::unique_ptr<gdi::Dc> CMJGameTableView::OpenBuffer()
{
    if (m_buffer.Width() != width() || m_buffer.Height() != height()) {
        m_buffer.Resize(width(), height());
        // A resized buffer no longer holds a complete table, so whoever draws into it now, the
        // next paint still rebuilds the whole.
        m_stale = true;
    }
    return m_buffer.Open();
}

void CMJGameTableView::PaintBackground(gdi::Dc& dc, const engine::Rect& r)
{
    if (!m_background.IsNull())
        dc.Copy(r.left, r.top, r.width(), r.height(), m_background, r.left, r.top);
    else
        dc.FillRect(r, m_table_colour);
}

void CMJGameTableView::Present(const engine::Rect& r, bool now)
{
    const QRect area(r.left, r.top, std::max(r.width(), 0), std::max(r.height(), 0));
    // repaint runs the paint event before it returns, while update queues it and may be merged
    // with others. Either way a stale buffer is rebuilt first.
    if (now)
        repaint(area);
    else
        update(area);
    note_places();
}

bool CMJGameTableView::event(QEvent* event)
{
    CMJTableBase* table = GetTable();
    switch (event->type()) {
    case QEvent::Paint: {
        // Must come before the copy below, which takes whatever the buffer holds.
        rebuild_buffer_if_stale();
        {
            QPainter painter(this);
            const QRect area = static_cast<QPaintEvent*>(event)->rect();
            painter.drawImage(area, m_buffer.Image(), area);
        }
        // The block above has closed the painter by now; the skin is given the image just shown as
        // this window's background.
        TableSkin().skinppSetBackgroundDC(this, &m_buffer.Image());
        return true;
    }
    case QEvent::MouseMove: {
        CGameTableView::event(event);
        const auto* e = static_cast<QMouseEvent*>(event);
        if (table) {
            const QPoint p = e->position().toPoint();
            table->OnMouseMove(key_flags(e->buttons()), p.x(), p.y());
            // Read after OnMouseMove, so that the cursor follows the answer to this move and not
            // to the one before.
            SetCursorMode(table->LastCursorMode());
            OnSetCursor();
            // The move has reached the table: a test can wait for it before its next move, which
            // Qt would otherwise join to this one while the program is busy.
            if (IsHandDumpOn())
                DumpStateForTest("move " + std::to_string(p.x()) + " " + std::to_string(p.y()));
        }
        return true;
    }
    case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        if (table && e->button() == Qt::LeftButton) {
            table->OnLButtonDown(key_flags(e->buttons()), p.x(), p.y());
            note_places();
        } else if (table && e->button() == Qt::RightButton) {
            const int mode = table->BeginTileDrag(key_flags(e->buttons()), p.x(), p.y());
            // Mode 2 from the drag start is shown as the hand cursor; other modes are used as they
            // come.
            SetCursorMode(mode == 2 ? kCursorHand : mode);
            OnSetCursor();
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        // The drag is ended only for a seated player with no claim waiting; other releases are
        // taken without effect and do not reach the base class.
        if (table && e->button() == Qt::RightButton && !m_app.IsLookOn() &&
            table->GetWaitKind() == wait_kind::kNone) {
            SetCursorMode(table->EndTileDrag(key_flags(e->buttons()), p.x(), p.y()));
            OnSetCursor();
        }
        return true;
    }
    default:
        break;
    }
    return CGameTableView::event(event);
}

} // namespace table
