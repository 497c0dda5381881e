// The engine object's system callbacks (untargeted codes 31 to 96), its drawn message box and its
// debug console with the two information boxes.
//
// The data of a callback is read only once its kind is known: the mouse-state codes take the
// mouse control's own copy (an owned MouseState), texts an owned std::string or a plain borrowed
// C string, and codes that name an engine object are carried out only when the core holds an
// object at that address. Anything else is logged and dropped.

#include "engine/base/EngineLog.h"
#include "engine/base/MainWindowPort.h"
#include "engine/entities/DisplayList.h"
#include "engine/entities/Entity.h"
#include "engine/entities/TextEntity.h"
#include "engine/game/AdvancedButton.h"
#include "engine/game/ButtonFrame.h"
#include "engine/game/EngineHost.h"
#include "engine/game/GameBase.h"
#include "engine/mouse/MouseControl.h"
#include "engine/resources/ResourceManager.h"
#include "engine/text/RichTextRenderer.h"
#include "platform/Gbk.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace engine {

namespace {

namespace code {
// Both ends of each range are inclusive. OnSystemCallback tests the ranges before its switch, so a
// code added inside one never reaches the switch.
inline constexpr std::int32_t kFeedbackFirst = 35;
inline constexpr std::int32_t kFeedbackLast = 65;
inline constexpr std::int32_t kAlphaFull = 37;
inline constexpr std::int32_t kAlphaHover = 38;
inline constexpr std::int32_t kAlphaPressed = 39;
inline constexpr std::int32_t kAlphaReleased = 40;
inline constexpr std::int32_t kPostSlot25 = 43;
inline constexpr std::int32_t kDragByMovement = 45;
inline constexpr std::int32_t kResetFirst = 66;
inline constexpr std::int32_t kResetFrame = 67;
inline constexpr std::int32_t kResetLast = 68;
inline constexpr std::int32_t kDebugFirst = 81;
inline constexpr std::int32_t kPrintMouse = 82;
inline constexpr std::int32_t kDragToCursor = 83;
inline constexpr std::int32_t kRefreshMouse = 84;
inline constexpr std::int32_t kCursorRes = 85;
inline constexpr std::int32_t kEdgeScroll = 86;
inline constexpr std::int32_t kDebugLast = 87;
inline constexpr std::int32_t kMessageBox = 88;
inline constexpr std::int32_t kShowHint = 91;
inline constexpr std::int32_t kHideHint = 92;
inline constexpr std::int32_t kDestroyObject = 93;
inline constexpr std::int32_t kDeleteEntity = 94;
inline constexpr std::int32_t kDeleteControl = 95;
} // namespace code

// Handler slot whose event feedback code 43 sends on.
constexpr unsigned kPostedSlot = 25;
constexpr unsigned kDragSlot = 10;
constexpr int kBoxControlFlags = 0x90;
// Serves as both the lowest box layer and the size of the random spread above it, giving layers
// 10000 to 19999.
constexpr int kBoxDepth = 10000;
// Width in pixels of the strip along each window edge where the view scrolls, and also the
// distance at which the cursor is parked.
constexpr int kEdgeBand = 10;
constexpr double kFadeInStep = 0.1;
constexpr double kStartAlpha = 0.1;
constexpr ColourRef kBoxFill = MakeColourRef(105, 192, 63);
constexpr ColourRef kBoxTextColour = 0xFFFFFF;
constexpr ColourRef kBoxBorder = 0;
constexpr ColourRef kMeasureFill = 255;
constexpr ColourRef kButtonFill = 0xFFFFFF;
constexpr ColourRef kButtonBorder = 0;
constexpr ColourRef kValueColour = 255;
constexpr ColourRef kLabelColour = 0xFFFFFF;
constexpr std::uint32_t kInfoTime = 1000;
constexpr int kInfoWidth = 100;
constexpr int kInfoHeight = 80;

// A text carried as event data: an owned or typed std::string, or a plain borrowed C string.
std::optional<std::string_view> EventText(const EventData& data)
{
    // The view returned points into the event's data and is valid only while that data lives.
    if (const std::string* text = data.typed<std::string>())
        return std::string_view(*text);
    // Without a type there is nothing to check the pointer against, so the sender must supply a
    // zero-terminated string. Owned data of another type is refused, not read as characters.
    if (data && !data.has_type() && !data.owned())
        return std::string_view(static_cast<const char*>(data.get()));
    return std::nullopt;
}

// The fade-out step of a box shown for `time` ms.
double FadeOutStep(std::uint32_t time)
{
    // The pieces meet at their limits: 1000 ms gives -0.1 like the shorter times, 5000 gives
    // -0.02, and 10000 gives -0.01, which then holds for longer times.
    if (time <= 999)
        return -0.1;
    if (time <= 10000)
        return -100.0 / static_cast<double>(time);
    return -0.01;
}

// " label：<color=255>value<color=16777215;break>", the markup of one line of an information box.
void AppendInfoLine(std::string& text, std::string_view label, long long value)
{
    char line[160];
    // Only the number and the fixed markup go through the buffer, and they fit easily. The label
    // is appended directly, so its length does not matter.
    std::snprintf(line, sizeof line, "<color=%u>%lld<color=%u;break>", kValueColour, value, kLabelColour);
    text.push_back(' ');
    text.append(label);
    text.append(line);
}

} // namespace

// ---- callbacks ----

void GameBase::LogUnhandled(std::int32_t code_value)
{
    LogFormat("警告：一个未响应的系统回调命令:%d", code_value);
}

// Sends the three code ranges to their own handlers and carries out the single codes here. A code
// that fits nowhere is logged and answered with 1.
int GameBase::OnSystemCallback(const GameEvent& event)
{
    const std::int32_t c = event.type;
    if (c >= code::kFeedbackFirst && c <= code::kFeedbackLast)
        return OnButtonFeedback(event);
    if (c >= code::kResetFirst && c <= code::kResetLast)
        return OnResetCallback(event);
    if (c >= code::kDebugFirst && c <= code::kDebugLast)
        return OnDebugCallback(event);
    switch (c) {
    case code::kMessageBox:
        if (std::optional<std::string_view> text = EventText(event.data))
            ShowMessageBox(*text, message_box_flag::kStays, kInfoTime, kCentred, kCentred, kInfoWidth,
                           kInfoHeight, 0, 0, 0);
        else
            WriteLogText("系统回调错误：消息框没有文字");
        return 1;
    case code::kShowHint: {
        std::optional<std::string_view> text = EventText(event.data);
        // Data without text still calls ShowHint, with an empty view.
        return ShowHint(text ? *text : std::string_view {});
    }
    case code::kHideHint:
        return HideHint();
    case code::kDestroyObject:
        if (ControlObject* object = m_game_core.ControlObjectAt(event.data.get()))
            object->Destroy();
        else
            WriteLogText("系统回调错误：要销毁的控件对象不存在");
        return 0;
    case code::kDeleteEntity:
        // Id 0 stands for no entity at that address. Deletion goes by the id found, so the pointer
        // from the event is used only for the search.
        if (std::int32_t id = m_game_core.EntityIdAtAddress(event.data.get()))
            m_game_core.DeleteEntity(id);
        else
            WriteLogText("系统回调错误：要删除的实体不存在");
        return 0;
    case code::kDeleteControl:
        if (ControlRecord* record = m_game_core.FindControlByAddress(event.data.get()))
            m_game_core.DeleteControl(record->GetId());
        else
            WriteLogText("系统回调错误：要删除的控件不存在");
        return 0;
    default:
        LogUnhandled(c);
        return 1;
    }
}

// Follows the chain from mouse state to hovered control to bound entity, and returns null as soon
// as one link is missing.
Entity* GameBase::ControlEntityOf(const EventData& data)
{
    const MouseState* state = data.typed<MouseState>();
    ControlRecord* record = state ? m_game_core.FindControl(state->hovered_control) : nullptr;
    return record ? GetEntity(record->GetEntityId()) : nullptr;
}

// Gives the hovered button its visible reaction by setting its alpha, sends on its slot 25 event
// or drags it. Other codes in the range do nothing.
int GameBase::OnButtonFeedback(const GameEvent& event)
{
    const MouseState* state = event.data.typed<MouseState>();
    // Only data of the wrong type is logged. Empty data passes this test and leaves quietly below,
    // because no entity can be found without a state.
    if (event.data && !state) {
        WriteDailyLog("系统回调错误：%d的数据不是鼠标状态", event.type);
        return 1;
    }
    Entity* entity = ControlEntityOf(event.data);
    // Past this point state cannot be null, since an entity is found only through it; the cases
    // below rely on that.
    if (!entity)
        return 1;
    auto set_alpha = [entity](double alpha) {
        entity->SetAlpha(alpha);
        entity->Update();
    };
    switch (event.type) {
    case code::kAlphaFull:
    case code::kAlphaReleased:
        set_alpha(1.0);
        break;
    case code::kAlphaHover:
        set_alpha(0.8);
        break;
    case code::kAlphaPressed:
        set_alpha(0.3);
        break;
    case code::kPostSlot25:
        if (ControlRecord* record = m_game_core.FindControl(state->hovered_control)) {
            if (const HandlerSlot* slot = record->GetHandler(kPostedSlot)) {
                GameEvent posted = slot->ToEvent();
                PostEvent(&posted, post_mode::kDeliverNow);
            }
        }
        break;
    case code::kDragByMovement:
        // Adding the mouse's movement keeps the point where the entity was grabbed under the
        // cursor, unlike DragEntity, which brings its centre there.
        entity->MoveBy(state->dx, state->dy);
        entity->Update();
        break;
    default:
        break;
    }
    return 1;
}

// Only code 67 acts; 66 and 68 are accepted without effect.
int GameBase::OnResetCallback(const GameEvent& event)
{
    if (event.type != code::kResetFrame)
        return 0;
    // The cast covers two failures at once: no object at the address, and an object that is not a
    // button frame. Both give null and are logged.
    auto* frame = dynamic_cast<BUTTONFRAME*>(m_game_core.ControlObjectAt(event.data.get()));
    if (frame)
        ResetBackColours(frame);
    else
        WriteLogText("系统回调错误：按键框不存在");
    return 0;
}

// The three codes that need a mouse state return 1 without it. Codes 81 and 87 lie in the range
// but have no case, so they do nothing.
int GameBase::OnDebugCallback(const GameEvent& event)
{
    const MouseState* state = event.data.typed<MouseState>();
    switch (event.type) {
    case code::kPrintMouse:
        return state ? PrintMousePoint(*state) : 1;
    case code::kDragToCursor:
        return state ? DragEntity(*state) : 1;
    case code::kEdgeScroll:
        return state ? EdgeScroll(*state) : 1;
    case code::kRefreshMouse:
        if (m_mouse)
            m_mouse->Refresh();
        return 0;
    case code::kCursorRes:
        if (std::optional<std::string_view> name = EventText(event.data))
            SetCursorRes(*name);
        return 0;
    default:
        return 0;
    }
}

int GameBase::PrintMousePoint(const MouseState& state)
{
    char line[64];
    std::snprintf(line, sizeof line, "MousePoint:(%d,%d)\r\n", state.x, state.y);
    ShowMainWindowChatText(line);
    // The number printed is the id of the hovered control, not of its entity.
    std::snprintf(line, sizeof line, "GetObject:%d\r\n", state.hovered_control);
    ShowMainWindowChatText(line);
    return 1;
}

int GameBase::DragEntity(const MouseState& state)
{
    ControlRecord* record = m_game_core.FindControl(state.hovered_control);
    Entity* entity = record ? GetEntity(record->GetEntityId()) : nullptr;
    if (!entity)
        return 1;
    // The cursor is in screen coordinates, so it is converted for the entity's own layer before
    // the move. The entity is moved directly, without the mouse refresh that MoveEntityTo may
    // make.
    const Point world = entity->ScreenToLayer(state.x, state.y);
    entity->MoveTo(world.x, world.y);
    entity->Update();
    return 1;
}

// Scrolls the view while the cursor is within 10 pixels of a window edge, provided it is over a
// known control. The cursor is set back to the inner border of the strip.
int GameBase::EdgeScroll(const MouseState& state)
{
    if (!m_game_core.FindControl(state.hovered_control))
        return 1;
    const ViewRecord view = GetViewInfo();
    const int w = view.screen_width;
    const int h = view.screen_height;
    const int x = state.x;
    const int y = state.y;
    const Point origin = m_window_origin;
    const int s = m_mouse_speed;
    // Without a host the cursor stays where it is, but the view still scrolls.
    auto park = [this](int px, int py) {
        if (m_host)
            m_host->SetCursorScreenPos(Point { px, py });
    };
    DisplayList& list = GetDisplayList();
    // With a width of 800, x 795 lies in the strip and the cursor goes to 790, which this strict
    // test no longer accepts. The four edges are tested separately, so a corner scrolls in both
    // directions.
    if (w - kEdgeBand < x && x <= w) {
        park(origin.x + w - kEdgeBand, origin.y + y);
        list.ScrollView(s, 0);
    }
    if (0 <= x && x < kEdgeBand) {
        park(origin.x + kEdgeBand, origin.y + y);
        list.ScrollView(-s, 0);
    }
    if (0 <= y && y < kEdgeBand) {
        park(origin.x + x, origin.y + kEdgeBand);
        list.ScrollView(0, -s);
    }
    if (h - kEdgeBand < y && y <= h) {
        park(origin.x + x, origin.y + h - kEdgeBand);
        list.ScrollView(0, s);
    }
    return 1;
}

// ---- message box ----

void GameBase::ShowMessageBox(std::string_view text, int flags, std::uint32_t time, int x, int y, int width,
                              int height, std::int32_t ok_code, std::int32_t cancel_code,
                              std::int32_t button_target)
{
    MessageBoxRequest request;
    request.flags = flags;
    request.text = gbk::cut(text, MessageBoxRequest::kMaxText);
    request.ok_code = ok_code;
    request.cancel_code = cancel_code;
    request.button_target = button_target;
    request.width = width;
    request.height = height;
    request.show_time = time;
    // Entities are placed by their centre, so half the screen size puts the box in the middle
    // without knowing its final size.
    if (x == kCentred)
        x = GetWorldWidth() / 2;
    if (y == kCentred)
        y = GetWorldHeight() / 2;
    Entity* box = CreateText(kTopLayer, x, y, width, height, kKeyColour, "");
    if (!box) {
        WriteLogText("消息框创建失败");
        return;
    }
    // From here the box is known by id, which BuildMessageBox uses to find it and which allows the
    // fresh lookup afterwards.
    request.text_entity = box->GetId();
    BuildMessageBox(&request);
    // The box's own drawing may have replaced or removed it.
    box = GetEntity(request.text_entity);
    if (!box)
        return;
    // Set before showing, so the box does not appear at full strength before its fade-in begins.
    box->SetAlpha(kStartAlpha);
    ShowEntity(box, 1);
    const double fade_out = FadeOutStep(time);
    if (flags & message_box_flag::kStays) {
        ApplyScale(box, kFadeInStep, 1.0, 0, 0, 0, EventData {}, 0, 0);
        const int out = ApplyScale(box, fade_out, 0.0, 0, 0, 0, EventData {}, 0, 0);
        // Suspended at once: only a button of the box removes it.
        PostApplyResult(out, 0);
        return;
    }
    // One fresh id puts the fade-in and the fade-out in the same group; the staying box above uses
    // group 0 for both.
    const std::int32_t group = NewEventId();
    ApplyScale(box, kFadeInStep, 1.0, group, 0, 0, EventData {}, 0, 0);
    ApplyScale(box, fade_out, 0.0, group, 0, 0, EventData {}, 1, 0);
}

// Measures the text first and draws it second: the canvas is fitted to the text, enlarged for the
// gap and buttons, and only then filled and written. Ends quietly if the entity is missing or not
// a text.
void GameBase::BuildMessageBox(MessageBoxRequest* request)
{
    Entity* box = request ? GetEntity(request->text_entity) : nullptr;
    if (!box || box->GetKind() != EntityKind::Text)
        return;
    // The unit of the whole layout: gap, button row and button size are multiples of it.
    const int s = RichTextCount();
    // The random part makes it likely that boxes open together get different layers.
    // DrawButtonsOfBox places the buttons one layer above.
    box->SetLayer(kBoxDepth + std::rand() % kBoxDepth);
    TextEntity canvas(*box);
    canvas.SetBackColour(kMeasureFill);
    canvas.SetRenderer(GetRichText(), 1);
    canvas.FitToText(request->text);
    const TextCanvas* fitted = canvas.Canvas();
    if (!fitted)
        return;
    const bool buttons = (request->flags & (message_box_flag::kStays | message_box_flag::kWithCancel)) != 0;
    // A short text must still leave room for its buttons (3s wide each): one fits, and two stand
    // apart at a third and two thirds of the width instead of covering each other.
    int width = fitted->width;
    if (request->flags & message_box_flag::kStays) {
        const bool two = (request->flags & message_box_flag::kWithCancel) != 0;
        // With s at 16, one button needs at least 48 and two need 144; a wider text keeps its own
        // width.
        width = std::max(width, (two ? 9 : 3) * s);
    }
    // The canvas takes the box's whole size, so nothing of the box is stretched: the text, then
    // a gap of s, then (with buttons) a row of 2s for them.
    const int height = fitted->height + (buttons ? 2 * s : 0) + s;
    // Must come before the drawing below, so that the text is drawn at the final size. With s at
    // 16, a fitted height of 40 plus a button row of 32 and a gap of 16 makes 88.
    canvas.ResampleCanvas(width, height);
    box->SetSize(width, height);
    // Replaces the fill used while measuring.
    canvas.SetBackColour(kBoxFill);
    canvas.SetTextColour(kBoxTextColour);
    canvas.DrawText(0, 0, request->text);
    canvas.DrawBorder(kBoxBorder);
    box->Update();
    // Makes the box draggable by pointing its drag slot at code 45, which moves it by the mouse's
    // movement. If no control can be allocated, the box is still shown.
    if (ControlRecord* record = AllocControl(box->GetId(), kBoxControlFlags))
        record->SetHandler(kDragSlot, code::kDragByMovement, 0, nullptr);
    DrawButtonsOfBox(*request, *box);
}

// Adds the confirm button, and the cancel button if asked for, to a box that stays; other boxes
// get none. All that is needed from the box is read before the first button is created.
void GameBase::DrawButtonsOfBox(const MessageBoxRequest& request, Entity& box)
{
    if (!(request.flags & message_box_flag::kStays))
        return;
    const int s = RichTextCount();
    const std::int32_t box_id = box.GetId();
    const int canvas_width = box.GetWidth();
    // Buttons are 2s high and placed by their centre, so this fills the bottom row of the box
    // exactly.
    const int y = box.GetBottom() - s;
    struct Place
    {
        std::int32_t code;
        int x;
        const char* label;
    };
    std::vector<Place> places;
    if (request.flags & message_box_flag::kWithCancel) {
        // At the smallest width, with s at 16 and the left edge at 0, the centres are 48 and 96.
        // The buttons then cover 24 to 72 and 72 to 120, so they touch without overlapping.
        places.push_back(Place { request.ok_code, box.GetLeft() + canvas_width / 3, "确定" });
        places.push_back(Place { request.cancel_code, box.GetLeft() + 2 * canvas_width / 3, "取消" });
    } else {
        places.push_back(Place { request.ok_code, box.GetX(), "确定" });
    }
    for (const Place& place : places) {
        AdvancedButton* button = CreateButton(place.code, request.button_target, place.x, y, 3 * s, 2 * s, 1);
        // Looked up again for each button rather than using the reference, because creating a
        // button could have removed the box. In that case the remaining buttons are dropped.
        Entity* parent = GetEntity(box_id);
        if (!button || !parent)
            return;
        button->SetBackColour(kButtonFill, 0);
        button->SetBorderColour(kButtonBorder, 0);
        button->SetTextFit(place.label, 0, 0, 1, 0);
        button->SetLayer(parent->GetLayer() + 1);
        button->SetCloseOnClick(1);
        // Ties the button's label to the box as its child, with the link kind reserved for message
        // box buttons.
        if (Entity* label = GetEntity(button->GetLabel()))
            AddChild(parent, label, static_cast<int>(link_flag::kMessageBoxButton));
    }
}

// ---- console ----

int GameBase::DebugCommand(std::string_view text)
{
    DisplayList& list = GetDisplayList();
    if (text == "/showsystem")
        ShowSystemInfo();
    else if (text == "/logon")
        m_log = 1;
    else if (text == "/logoff")
        m_log = 0;
    else if (text == "/showfps")
        m_fps_overlay = 1;
    else if (text == "/hidefps")
        m_fps_overlay = 0;
    else if (text == "/invalidate need")
        list.SetFullScreenRefresh(0);
    else if (text == "/invalidate fullscreen")
        list.SetFullScreenRefresh(1);
    else if (text == "/show invalidatearea")
        m_rect_overlay = 1;
    else if (text == "/hide invalidatearea")
        m_rect_overlay = 0;
    else if (text == "/endgame")
        PostQuitToMainWindow();
    else if (text == "/showgameset")
        ShowScreenInfo();
    else if (text == "/quietlamp")
        OnHiddenCommand();
    else
        return 0;
    return 1;
}

// Collects the engine's counters as markup lines and shows them in a box that stays. The counts
// are read before the box is created, so it does not count itself.
void GameBase::ShowSystemInfo()
{
    ResourceManager& resources = ResMgr();
    const ScriptManagerPort* scripts = m_script_manager;
    std::string text = "<rightmargin=20;leftmargin=20>";
    AppendInfoLine(text, "实体：", m_game_core.GetEntityCount());
    AppendInfoLine(text, "控件：", m_game_core.GetControlCount());
    AppendInfoLine(text, "动画申请：", m_game_core.GetApplyCount());
    AppendInfoLine(text, "资源：", static_cast<long long>(resources.GetResCount()));
    AppendInfoLine(text, "调色板：", static_cast<long long>(resources.GetPaletteCount()));
    AppendInfoLine(text, "核心类：", m_game_core.GetControlObjectCount());
    AppendInfoLine(text, "系统内存：", resources.GetMemTotal());
    AppendInfoLine(text, "消息：", m_game_core.GetEventCount());
    AppendInfoLine(text, "音效：", static_cast<long long>(resources.GetSoundCount()));
    // Without a script manager both script lines show 0.
    AppendInfoLine(text, "加载脚本：", scripts ? scripts->LoadedScriptCount() : 0);
    AppendInfoLine(text, "运行脚本：", scripts ? scripts->RunningScriptCount() : 0);
    // The width and height are only starting values, since BuildMessageBox fits the box to its
    // text. The zero codes belong to the single confirm button and the unused cancel button.
    ShowMessageBox(text, message_box_flag::kStays, kInfoTime, kCentred, kCentred, kInfoWidth, kInfoHeight, 0,
                   0, 0);
}

// Shows the stored logical and device sizes and the mouse speed, the same speed EdgeScroll uses as
// its scroll step.
void GameBase::ShowScreenInfo()
{
    std::string text = "<rightmargin=20;leftmargin=20>";
    AppendInfoLine(text, "屏幕逻辑宽度:", m_logical_width);
    AppendInfoLine(text, "屏幕逻辑高度:", m_logical_height);
    AppendInfoLine(text, "屏幕设备宽度:", m_device_width);
    AppendInfoLine(text, "屏幕设备高度:", m_device_height);
    AppendInfoLine(text, "鼠标移动速度:", m_mouse_speed);
    ShowMessageBox(text, message_box_flag::kStays, kInfoTime, kCentred, kCentred, kInfoWidth, kInfoHeight, 0,
                   0, 0);
}

} // namespace engine
