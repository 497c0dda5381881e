// The engine object's own life: start-up, screen and buffers, the event pump, frames with their
// overlay and stretch, input and shutdown.

#include "engine/game/GameBase.h"

#include "engine/base/EngineClock.h"
#include "engine/base/EngineLog.h"
#include "engine/base/MainWindowPort.h"
#include "engine/entities/DisplayList.h"
#include "engine/entities/Entity.h"
#include "engine/game/EngineHost.h"
#include "engine/game/ImageButton.h"
#include "engine/mouse/MouseControl.h"
#include "engine/pixels/StretchBox.h"
#include "engine/resources/ResourceManager.h"
#include "engine/text/RichTextRenderer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>

namespace engine {

namespace {

// Runs an engine object from start-up to shutdown: queued events go out to their handlers, the
// scene is drawn into a logical buffer, and the finished frame is offered to the window.
// SystemInit must come first, since it wires up the core and the mouse control that input needs;
// InitScreen then makes the buffers. A frame passes from the logical buffer through an optional
// overlay copy to an optional stretch at device size. m_output names the buffer to show, while
// m_frame_source remembers the unstretched one, so a resize can stretch the last frame again.
// Input takes the opposite way, with pointer positions scaled from device to logical coordinates
// for moves and hit tests.
constexpr int kStartupFrameIntervalMs = 40;
constexpr int kDefaultFontSize = 20;
constexpr int kDefaultFontWeight = 400;
constexpr ColourRef kFctTextColour = MakeColourRef(255, 0, 0);
constexpr ColourRef kRectangleColour = MakeColourRef(39, 254, 45);
constexpr int kNotAGameFunction = 15000;
constexpr std::size_t kLogLineBytes = 1024;

// x × logical / device when the two differ (multiplication first, in 64 bits).
int ScaleCoordinate(int value, int logical, int device)
{
    // The zero test also prevents a division by zero before a device size is known. With logical
    // 1024 and device 1366, 683 becomes 683 × 1024 / 1366 = 512; dividing first would give 0.
    // Fractions are cut off.
    if (logical == device || device == 0)
        return value;
    return static_cast<int>(static_cast<std::int64_t>(value) * logical / device);
}

// Both ends are included and may come in either order. The row is tested once and the columns are
// clipped, so x from -5 to 900 on a surface 800 wide writes columns 0 to 799.
void DrawHorizontal(PixelSurface& surface, int x0, int x1, int y, std::uint32_t pixel)
{
    if (y < 0 || y >= surface.height())
        return;
    for (int x = std::max(std::min(x0, x1), 0); x <= std::min(std::max(x0, x1), surface.width() - 1); ++x)
        surface.at(x, y) = pixel;
}

void DrawVertical(PixelSurface& surface, int x, int y0, int y1, std::uint32_t pixel)
{
    // A column equal to the width is already outside, so a rectangle whose right is 800 shows no
    // right edge on a surface 800 wide.
    if (x < 0 || x >= surface.width())
        return;
    for (int y = std::max(std::min(y0, y1), 0); y <= std::min(std::max(y0, y1), surface.height() - 1); ++y)
        surface.at(x, y) = pixel;
}

} // namespace

GameBase::GameBase() : m_game_core(CurrentEngineClock())
{
    // This interval reaches the core only; m_frame_interval stays 0 until SystemInit calls the
    // SetFrameInterval of this class, which sets both.
    m_game_core.SetFrameInterval(kStartupFrameIntervalMs);
}

GameBase::~GameBase()
{
    // The body runs before the members are destroyed, so m_game_core still exists while the feed
    // is compared. After Shutdown the pointer is already null and this does nothing.
    DetachScriptManager();
}

int GameBase::CanAttach()
{
    return 1;
}

void GameBase::SetDefaults()
{
    m_mouse_speed = 0;
    m_fixed_logical_size = 0;
    m_logical_width = m_logical_height = 0;
    m_device_width = m_device_height = 0;
    m_mouse_speed = kDefaultMouseSpeed;
    // With the flag at 0, InitScreen and Resize copy the device size into the logical size; a game
    // that wants a fixed logical screen has to set the flag and both logical sizes after this call
    // and before InitScreen.
    m_fixed_logical_size = 0;
}

int GameBase::OnGameEvent(std::int32_t, const EventData&, std::int32_t)
{
    return 1;
}

int GameBase::GameFunction(const ScriptValue&, std::vector<ScriptValue>&)
{
    return kNotAGameFunction;
}

void GameBase::Log(std::string_view text)
{
    if (m_log == 1)
        WriteLogText(text);
}

void GameBase::LogFormat(const char* format, ...)
{
    // Tested before formatting, so a switched-off log costs no formatting work.
    if (m_log != 1)
        return;
    char line[kLogLineBytes];
    va_list args;
    va_start(args, format);
    // vsnprintf ends the text within the buffer: at most 1023 bytes are kept and a longer line is
    // cut.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    WriteLogText(line);
}

// ---- start-up ----

void GameBase::SystemInit()
{
    Log("GameBase系统初始化开始...");
    Attach(&m_game_core);
    m_game_core.SetEngineObject(this);
    // The core takes ownership of the mouse control through the unique_ptr; m_mouse is a borrowed
    // pointer to the same object and must not be deleted here.
    auto* mouse =
        static_cast<MouseControl*>(m_game_core.RegisterControlObject(std::make_unique<MouseControl>()));
    m_mouse = mouse;
    m_game_core.SetMouseControlId(mouse->GetControlId());
    CreateScriptManager();
    SetFrameInterval(kFrameIntervalMs);
    GetDisplayList().SetRefreshMode(1);
    GetDisplayList().SetBackgroundMode(static_cast<int>(BackgroundMode::Fill));
    m_pending_entities.clear();
    SetDefaultFont();
    // Paired with the Release in Shutdown, which m_shut_down keeps to one call.
    ResourceManager::Instance().AddRef();
    m_fps_overlay = 0;
}

void GameBase::SetDefaultFont()
{
    RichTextRenderer* renderer = GetRichText();
    renderer->SetFont(kDefaultFontSize, kDefaultFontWeight, "宋体", 0, 0);
    TextStyle style;
    // The style is read after SetFont and written back whole, so turning on wrap keeps the font
    // just chosen.
    renderer->GetStyle(style);
    style.wrap = 1;
    renderer->ApplyStyle(style);
}

void GameBase::CreateScriptManager()
{
    m_script_manager = engine::CreateScriptManager(m_game_core, this);
    // The manager may be null; then no feed is registered and DetachScriptManager has nothing to
    // undo.
    if (m_script_manager)
        ResourceManager::Instance().SetTextObject(&m_script_manager->ResourceFeed());
}

void GameBase::DetachScriptManager()
{
    if (!m_script_manager)
        return;
    ResourceManager& resources = ResourceManager::Instance();
    // The feed is cleared only if it is still this object's own; one registered by somebody else
    // since then stays in place.
    if (resources.GetTextObject() == &m_script_manager->ResourceFeed())
        resources.SetTextObject(nullptr);
    m_script_manager = nullptr;
}

void GameBase::InitScreen(int width, int height)
{
    Log("GameBase初始化屏幕...");
    // The device size is stored before CreateBackBuffers, which reads it for the area to
    // invalidate.
    m_device_width = width;
    m_device_height = height;
    if (m_fixed_logical_size) {
        // A zero fixed size is only logged; set-up goes on with it.
        if (m_logical_width == 0 || m_logical_height == 0)
            Log("警告，0值初始化逻辑屏幕!");
    } else {
        m_logical_width = width;
        m_logical_height = height;
    }
    GetDisplayList().Init(m_logical_width, m_logical_height);
    CreateBackBuffers(m_logical_width, m_logical_height);
    CreateDeviceBuffer(width, height);
    // Set after both buffers are made, because IsReady tells callers that the screen can be used.
    // A failed first render does not hold it back.
    m_ready = 1;
    Log("GameBase图形引擎初始化完毕...!");
}

int GameBase::CreateBackBuffers(int width, int height)
{
    m_logical_buffer.resize(width, height);
    // The overlay's pixels are only taken when an overlay is drawn (DrawOverlay sizes them).
    m_overlay_buffer.resize(0, 0);
    // The logical and overlay pixels have just been replaced, so neither may be shown until a
    // render succeeds. A stretched frame lives in the device buffer and can stay on show.
    if (m_output == Output::Logical || m_output == Output::Overlay)
        m_output = Output::None;
    m_frame_source = Output::None;
    // The resized buffer no longer holds the old picture, so the area is marked dirty for the
    // render that follows.
    GetDisplayList().InvalidateRect(0, 0, m_device_width, m_device_height);
    PixelBuffer target = m_logical_buffer.buffer();
    const int result = m_game_core.Render(target);
    if (result >= 0)
        m_output = m_frame_source = Output::Logical;
    return result;
}

void GameBase::CreateDeviceBuffer(int width, int height)
{
    m_device_width = width;
    m_device_height = height;
    // The device's pixels are only taken while frames are stretched to it (StretchToDevice).
    m_device_buffer.resize(0, 0);
    // The finished frame is shown at the new size at once, not only after the next change.
    if (m_frame_source == Output::None) {
        // There is no frame to stretch and the device buffer was just emptied, so Device would
        // point at nothing.
        if (m_output == Output::Device)
            m_output = Output::None;
        return;
    }
    // At equal sizes the source buffer is shown directly, without a copy or device pixels.
    if (width == m_logical_width && height == m_logical_height)
        m_output = m_frame_source;
    else
        StretchToDevice();
}

void GameBase::Resize(int width, int height)
{
    // The window told its size again (a layout pass, the frame maximised): the buffers already
    // hold this size's frame, so making them afresh would only draw the same picture again.
    const bool logical_kept =
        m_fixed_logical_size || (width == m_logical_width && height == m_logical_height);
    // The buffer's real size is checked too, since equal recorded sizes alone do not prove that
    // the pixels exist at that size.
    if (width == m_device_width && height == m_device_height && logical_kept &&
        m_logical_buffer.width() == m_logical_width && m_logical_buffer.height() == m_logical_height)
        return;
    if (m_fixed_logical_size) {
        // A fixed logical screen keeps its buffer and picture; only the stretch changes, as when
        // 800 × 600 is shown at 1600 × 1200.
        CreateDeviceBuffer(width, height);
        return;
    }
    // The logical screen follows the device: its new frame is made first, so the device buffer
    // then shows it as it is instead of stretching the old frame to the new size for nothing.
    m_device_width = width;
    m_device_height = height;
    m_logical_width = width;
    m_logical_height = height;
    CreateBackBuffers(width, height);
    CreateDeviceBuffer(width, height);
}

void GameBase::SetFrameInterval(int ms)
{
    m_frame_interval = ms;
    m_game_core.SetFrameInterval(ms);
}

// ---- pump and frames ----

void GameBase::PumpMessages(int ticks)
{
    // The loop ends only at an event of type 0, the empty queue's answer. Events that handlers
    // queue meanwhile are therefore delivered in this same call if PopEvent returns them, and a
    // handler that always queues another would keep the loop running.
    for (;;) {
        GameEvent event = m_game_core.PopEvent();
        if (event.type == 0)
            break;
        // A target wins over the code range: code 40 with a target goes to that control, while
        // without one it goes to OnSystemCallback. Untargeted code 97 goes to OnGameEvent. The
        // event is moved from here and must not be read afterwards.
        if (event.target != 0)
            m_game_core.PostEvent(std::move(event), post_mode::kDeliverNow);
        else if (event.type >= kFirstSystemCode && event.type <= kLastSystemCode)
            OnSystemCallback(event);
        else
            OnGameEvent(event.type, event.data, event.target);
        // Owned data goes with the event here, whatever the handler answered.
    }
    m_game_core.GetAudio().PollMusic(ticks);
}

void GameBase::Render()
{
    // Returning before the core renders leaves the last output and m_new_frame as they were while
    // the window is hidden.
    if (!IsMainWindowVisible())
        return;
    PixelBuffer target = m_logical_buffer.buffer();
    // A negative result is a failure: the previous frame stays the one on show and no repaint is
    // asked for.
    if (m_game_core.Render(target) < 0)
        return;
    m_output = Output::Logical;
    if (DrawOverlay() == 1)
        m_output = Output::Overlay;
    // Recorded before the stretch changes m_output to Device, so StretchToDevice and later size
    // changes know which buffer holds the picture.
    m_frame_source = m_output;
    m_new_frame = true;
    if (m_device_width == m_logical_width && m_device_height == m_logical_height)
        return;
    StretchToDevice();
}

bool GameBase::WantsFrames()
{
    // One true condition is enough. The host may stop its render timer on false, so any new kind
    // of per-frame work has to be added here or it would stall on a quiet engine.
    return m_game_core.GetEventCount() > 0 || m_game_core.HasRunningApplies() ||
           m_game_core.GetDisplayList().HasDirty() || m_game_core.GetAudio().PollsMusic();
}

void GameBase::StretchToDevice()
{
    const PixelSurface& source = m_frame_source == Output::Overlay ? m_overlay_buffer : m_logical_buffer;
    // Sized on first use and again after CreateDeviceBuffer has emptied it; later frames at the
    // same size reuse the pixels.
    if (m_device_buffer.width() != m_device_width || m_device_buffer.height() != m_device_height)
        m_device_buffer.resize(m_device_width, m_device_height);
    StretchBox(source, m_device_buffer);
    m_output = Output::Device;
}

const PixelSurface& GameBase::CurrentOutput() const
{
    // One shared empty surface lets the function return a reference even without a frame.
    static const PixelSurface kNothing;
    switch (m_output) {
    case Output::Logical:
        return m_logical_buffer;
    case Output::Overlay:
        return m_overlay_buffer;
    case Output::Device:
        return m_device_buffer;
    case Output::None:
        break;
    }
    return kNothing;
}

int GameBase::AfterRender()
{
    DisplayList& list = GetDisplayList();
    // The flag is read before it is cleared, so a second call without a new change returns 0.
    const int changed = list.FrameChanged() ? 1 : 0;
    list.ClearFrameChanged();
    return changed;
}

int GameBase::DrawOverlay()
{
    // With both switches off OnOverlay is not called either, so a game's own overlay drawing needs
    // one of them on.
    if (!m_fps_overlay && !m_rect_overlay)
        return 0;
    if (m_overlay_buffer.width() != m_logical_buffer.width() ||
        m_overlay_buffer.height() != m_logical_buffer.height())
        m_overlay_buffer.resize(m_logical_buffer.width(), m_logical_buffer.height());
    // Drawing goes onto a copy, which keeps the text and rectangles out of the logical buffer. The
    // sizes must match first, as std::copy checks no bounds.
    std::copy(m_logical_buffer.pixels().begin(), m_logical_buffer.pixels().end(), m_overlay_buffer.data());
    OnOverlay();
    if (m_fps_overlay)
        DrawFctText();
    if (m_rect_overlay)
        DrawDirtyRectangles();
    return 1;
}

void GameBase::DrawFctText()
{
    RichTextRenderer* renderer = GetRichText();
    TextStyle saved;
    // The renderer is shared, so its style is saved here and restored after the red text;
    // otherwise later text would take on that colour.
    renderer->GetStyle(saved);
    renderer->SetColour(kFctTextColour);
    char text[32];
    std::snprintf(text, sizeof text, "FCT:%d", m_fct);
    renderer->DrawText(m_overlay_buffer.data(), m_overlay_buffer.width(), m_overlay_buffer.height(), 0, 0,
                       text);
    renderer->ApplyStyle(saved);
}

void GameBase::DrawDirtyRectangles()
{
    const std::uint32_t pen = OpaquePixelOf(kRectangleColour);
    // From the top-left corner clockwise back to it.
    for (const Rect& r : GetDisplayList().DirtyList()) {
        DrawHorizontal(m_overlay_buffer, r.left, r.right, r.top, pen);
        DrawVertical(m_overlay_buffer, r.right, r.top, r.bottom, pen);
        DrawHorizontal(m_overlay_buffer, r.right, r.left, r.bottom, pen);
        DrawVertical(m_overlay_buffer, r.left, r.bottom, r.top, pen);
    }
}

// ---- shutdown ----

void GameBase::Shutdown()
{
    if (m_shut_down)
        return;
    // Set before any hook runs, so a Shutdown called again from OnShutdown or KillTimers returns
    // at once.
    m_shut_down = true;
    // The game's hook comes first, while the core, script manager and buffers still exist.
    OnShutdown();
    if (m_host)
        m_host->KillTimers();
    // Must precede the core's Cleanup, because the comparison inside reads the script manager's
    // feed.
    DetachScriptManager();
    m_game_core.Cleanup();
    ResourceManager::Instance().Release();
    m_logical_buffer.resize(0, 0);
    m_overlay_buffer.resize(0, 0);
    // The device buffer is not emptied here, so a stretched last frame can still be shown; the
    // other two buffers are gone and their output becomes None.
    m_output = m_output == Output::Device ? Output::Device : Output::None;
    m_frame_source = Output::None;
    Log("GameBase系统清理完毕...!");
}

// ---- input ----

void GameBase::OnMouseMove(int flags, int x, int y)
{
    if (!m_mouse)
        return;
    m_mouse->OnMove(ScaleCoordinate(x, m_logical_width, m_device_width),
                    ScaleCoordinate(y, m_logical_height, m_device_height), flags);
}

ControlRecord* GameBase::ClickableControlAt(int x, int y)
{
    // The chain goes from the topmost hit's entity id to the entity and then to its control. A
    // zero hit, a missing entity, an entity without a control or a disabled control all end in
    // nullptr.
    const std::int32_t hit =
        m_game_core.GetDisplayList().HitTest(ScaleCoordinate(x, m_logical_width, m_device_width),
                                             ScaleCoordinate(y, m_logical_height, m_device_height));
    const Entity* entity = hit ? m_game_core.FindEntity(hit) : nullptr;
    ControlRecord* control = entity ? m_game_core.FindControl(entity->GetControlId()) : nullptr;
    return control && control->IsClickEnabled() ? control : nullptr;
}

std::int32_t GameBase::PictureButtonAt(int x, int y)
{
    ControlRecord* control = ClickableControlAt(x, y);
    // The owner's real type decides, so a clickable control of another kind gives 0.
    return control && dynamic_cast<const ImageButton*>(control->GetOwner()) ? control->GetId() : 0;
}

bool GameBase::ClickCaughtAt(int x, int y)
{
    ControlRecord* mouse = m_mouse ? m_mouse->GetRecord() : nullptr;
    const HandlerSlot* slot = mouse ? mouse->GetHandler(mouse_event::kClick) : nullptr;
    // A handler slot with code 0 counts as unset. A clickable control under the point makes the
    // answer false even when a handler is set.
    return slot && slot->code != 0 && !ClickableControlAt(x, y);
}

// A press where the pointer was last seen elsewhere first moves it there: a window the pointer
// comes back into at the spot it left gets no move, and the press must still land on what is
// under it, not on the place the pointer was parked at when it left.
void GameBase::MoveToPress(int flags, int x, int y)
{
    if (!m_mouse)
        return;
    const int at_x = ScaleCoordinate(x, m_logical_width, m_device_width);
    const int at_y = ScaleCoordinate(y, m_logical_height, m_device_height);
    // The comparison is in logical coordinates, scaled exactly as OnMouseMove does it, so a press
    // at the last reported place sends no extra move.
    if (at_x != m_mouse->State().x || at_y != m_mouse->State().y)
        m_mouse->OnMove(at_x, at_y, flags);
}

void GameBase::OnMouseWheel(int flags, int delta, int x, int y)
{
    if (m_mouse)
        m_mouse->OnWheel(x, y, delta, flags);
}

void GameBase::OnMButtonUp(int flags, int x, int y)
{
    if (m_mouse)
        m_mouse->OnButton3Up(x, y, flags);
}

void GameBase::OnMButtonDown(int flags, int x, int y)
{
    MoveToPress(flags, x, y);
    if (m_mouse)
        m_mouse->OnButton3Down(x, y, flags);
}

void GameBase::OnLButtonUp(int flags, int x, int y)
{
    if (m_mouse)
        m_mouse->OnLButtonUp(x, y, flags);
}

void GameBase::OnLButtonDown(int flags, int x, int y)
{
    MoveToPress(flags, x, y);
    if (m_mouse)
        m_mouse->OnLButtonDown(x, y, flags);
}

void GameBase::OnRButtonUp(int flags, int x, int y)
{
    if (m_mouse)
        m_mouse->OnRButtonUp(x, y, flags);
}

void GameBase::OnRButtonDown(int flags, int x, int y)
{
    MoveToPress(flags, x, y);
    if (m_mouse)
        m_mouse->OnRButtonDown(x, y, flags);
}

void GameBase::OnKeyDown(int key, int repeat, int flags)
{
    // One lookup only, not a chain: with 65 mapped to 66 and 66 to 67, key 65 arrives as 66. Keys
    // without an entry pass unchanged.
    if (auto it = m_key_remap.find(key); it != m_key_remap.end())
        key = it->second;
    if (m_mouse)
        m_mouse->OnKeyDown(key, repeat, flags);
}

void GameBase::OnKeyUp(int key, int repeat, int flags)
{
    // The same map as for the press, so both report the same key as long as the map is not changed
    // while a key is held.
    if (auto it = m_key_remap.find(key); it != m_key_remap.end())
        key = it->second;
    if (m_mouse)
        m_mouse->OnKeyUp(key, repeat, flags);
}

void GameBase::OnHoverTick(std::uintptr_t id)
{
    if (m_mouse)
        m_mouse->OnTimer(static_cast<int>(id));
}

void GameBase::OnMouseLeave()
{
    if (m_mouse)
        m_mouse->ReleaseAll();
}

const MouseState* GameBase::Mouse() const
{
    // Points into the mouse control's own state, so it shows later changes and must not outlive
    // that control.
    return m_mouse ? &m_mouse->State() : nullptr;
}

} // namespace engine
