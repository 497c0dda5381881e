#pragma once
// The engine object: what a game derives from to get a 2D scene drawn into a window. It owns the
// engine core, the mouse control (registered with the core), the frame buffers and the logical
// and device screen sizes; it pumps the engine's event queue (targeted events to their control,
// untargeted codes 31 to 96 to its own system callbacks, every other code to the game), renders
// frames into its logical buffer (an overlay and a stretch to the device size on top when asked)
// and turns window input into engine input. Its virtual operations are the hooks through which
// the host (EngineHost) drives it and the game takes part; its facade (entities, controls,
// buttons, events, view, timed effects, resources, text, planes) checks its arguments, logs a
// refusal and returns 0.
//
// Life: constructed with its owner → attached (SystemInit) → screen ready (InitScreen) → started
// by the host → Shutdown when the window goes → destroyed with its owner. There is no restart.
//
// Event data follows the engine rule: owned data is freed after every delivery, whatever the
// handler answers; a handler that keeps it copies it. Codes that read their data check its type
// (or, for pointers to engine objects, that the core holds such an object) before using it.
//
// User-interface thread only; the frame clock is the process-wide engine clock.

#include "engine/base/PlaneGeometry.h"
#include "engine/base/Rect.h"
#include "engine/core/Apply.h"
#include "engine/core/ControlBase.h"
#include "engine/core/GameCore.h"
#include "engine/entities/ParticleEmitter.h"
#include "engine/entities/ViewRecord.h"
#include "engine/game/MessageBoxRequest.h"
#include "engine/game/ScriptManagerPort.h"
#include "engine/mouse/MouseState.h"
#include "engine/pictures/FrameRect.h"
#include "engine/pixels/ImageRes.h"
#include "engine/pixels/PixelBuffer.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class AdvancedButton;
class BUTTONFRAME;
class DisplayList;
class EngineHost;
class Entity;
class MouseControl;
class ResourceManager;
class RichTextRenderer;
class ScriptTextTarget;
struct TextCanvas;
struct FrameList;

// The fields of a timed effect for GameBase::AddApplyRec.
struct ApplyRequest
{
    std::int32_t entity_id { 0 };
    ApplyParams params;
    engine::ApplyCallback callback { nullptr };
    int group { 0 };
    int flags { 0 };
    int hold { 0 };
    int level { 0 };
};

// The frames of a button frame's pieces: left end, right end, middle piece.
struct ButtonFrameDescription
{
    FrameRect left;
    FrameRect right;
    FrameRect middle;
};

// A new array of element_size × (count + step) bytes (twice count elements when step is 0, one
// element when the array is empty), zero-filled, from the resource manager's tracked memory,
// holding the old elements; the old block is freed and count becomes the new element count.
// nullptr (old block and count kept) when the size is 0 or too large.
void* GrowArray(void* array, unsigned element_size, unsigned* count, int step);

class GameBase : public ControlObject, public ScriptGameHook
{
public:
    static constexpr int kFrameIntervalMs = 30;
    static constexpr int kDefaultMouseSpeed = 5;
    static constexpr int kTopLayer = 4;
    static constexpr int kFirstSystemCode = 31;
    static constexpr int kLastSystemCode = 96;
    static constexpr int kCentred = -1000; // a message-box coordinate: the screen's centre
    static constexpr int kDone = 999999;   // an operation's success without a value

    GameBase();
    ~GameBase() override;

    // ---- the virtual operations, in the order of their slots ----
    // Whether the object accepts a host; 0 refuses the attach.
    virtual int CanAttach();
    // Sizes and speed zeroed, then mouse speed 5 and a logical size that follows the device.
    virtual void SetDefaults();
    virtual void AfterDefaults() {}
    // After the screen set-up; then LoadResources.
    virtual void OnScreenReady() {}
    virtual void LoadResources() {}
    // When the game has been entered; then OnGameStart.
    virtual void InitGameData() {}
    virtual void OnGameStart() {}
    // Every host timer but the render and hover timers.
    virtual void OnTimer(std::uintptr_t /*id*/) {}
    // An untargeted event of a code outside 31 … 96; the result is kept for the caller.
    virtual int OnGameEvent(std::int32_t code, const EventData& data, std::int32_t target);
    virtual void OnShutdown() {}
    // After the start and after every resize once started.
    virtual void OnLayout() {}
    virtual void BeforeRender() {}
    virtual void ExtraHook(int /*a*/, int /*b*/) {}
    // The shared text renderer: 宋体 20, weight 400, line wrap on.
    virtual void SetDefaultFont();
    virtual void BuildMessageBox(MessageBoxRequest* request);
    // 1 when the text is one of the debug commands (exactly), which is then carried out.
    virtual int DebugCommand(std::string_view text);
    virtual void OnMouseLeave();
    virtual void OnMouseEnter() {}
    virtual void Resize(int width, int height);
    // Draws into the overlay buffer before the FCT text and the rectangles.
    virtual void OnOverlay() {}
    virtual void OnHiddenCommand() {}
    virtual int ShowHint(std::string_view /*text*/) { return 0; }
    virtual int HideHint() { return 0; }
    virtual void CreateScriptManager();
    // Clears the display list's changed flag: 1 when it was set.
    virtual int AfterRender();
    virtual void OnMouseMove(int flags, int x, int y);
    virtual void OnMouseWheel(int flags, int delta, int x, int y);
    virtual void OnMButtonUp(int flags, int x, int y);
    virtual void OnMButtonDown(int flags, int x, int y);
    virtual void OnLButtonUp(int flags, int x, int y);
    virtual void OnLButtonDown(int flags, int x, int y);
    virtual void OnRButtonUp(int flags, int x, int y);
    virtual void OnRButtonDown(int flags, int x, int y);
    virtual void OnKeyDown(int key, int repeat, int flags);
    virtual void OnKeyUp(int key, int repeat, int flags);
    virtual void OnHoverTick(std::uintptr_t id);

    // A call of the script language that no built-in knows: none in the engine object.
    int GameFunction(const ScriptValue& name, std::vector<ScriptValue>& params) override;

    // ---- start-up, frames, shutdown ----
    void SystemInit();
    void InitScreen(int width, int height);
    int CreateBackBuffers(int width, int height);
    void CreateDeviceBuffer(int width, int height);
    Rect GetDeviceRect() const { return Rect { 0, 0, m_device_width, m_device_height }; }
    // Delivers the queued events, then polls the music; `ticks` as AudioPlayer::PollMusic has it.
    void PumpMessages(int ticks = 1);
    int FrameDue() { return m_game_core.FrameDue(); }
    void Render();
    int DrawOverlay();
    // The finished frame to copy to the window (empty before the first frame).
    const PixelSurface& CurrentOutput() const;
    // Whether Render made a new frame since the last call (the host repaints only then).
    bool TakeNewFrame() { return std::exchange(m_new_frame, false); }
    // Whether a render tick would do anything now: events to pump, Applies that step, changes to
    // draw, music to keep looping. Without any, a tick's frame draws nothing and changes nothing.
    bool WantsFrames();
    void Shutdown();
    // Writes the text (as it stands, never as a format) while logging is on.
    void Log(std::string_view text);
    MouseControl* GetMouse() const { return m_mouse; }
    void SetFpsOverlay(int on) { m_fps_overlay = on; }
    void SetRectOverlay(int on) { m_rect_overlay = on; }

    // The host: set by EngineHost when it attaches the object.
    void SetHost(EngineHost* host) { m_host = host; }
    EngineHost* GetHost() const { return m_host; }
    void SetWindowOrigin(Point origin) { m_window_origin = origin; }
    Point GetWindowOrigin() const { return m_window_origin; }
    void SetFct(int ms) { m_fct = ms; }
    int GetFct() const { return m_fct; }
    int IsReady() const { return m_ready; }
    int GetLogFlag() const { return m_log; }
    int GetLogicalWidth() const { return m_logical_width; }
    int GetLogicalHeight() const { return m_logical_height; }
    int GetDeviceWidth() const { return m_device_width; }
    int GetDeviceHeight() const { return m_device_height; }
    int GetMouseSpeed() const { return m_mouse_speed; }
    GameCore& Core() { return m_game_core; }
    ScriptManagerPort* GetScriptManager() const { return m_script_manager; }
    // The id of the clickable picture button (ImageButton) under a point of the device, as a press
    // there would reach it; 0 when something else or nothing is there. A host uses it to tell a
    // press on a tool from one on what the game shows.
    std::int32_t PictureButtonAt(int x, int y);
    // Whether a click at a point of the device goes only to the handler the game set on the mouse
    // for every click (the table under auto-play, where any click ends it): one is set and no
    // clickable control lies there, so what the game shows does not change what the click does.
    bool ClickCaughtAt(int x, int y);

    // ---- system callbacks, message box, console ----
    int OnSystemCallback(const GameEvent& event);
    int OnButtonFeedback(const GameEvent& event);
    int OnResetCallback(const GameEvent& event);
    int OnDebugCallback(const GameEvent& event);
    int PrintMousePoint(const MouseState& state);
    int DragEntity(const MouseState& state);
    int EdgeScroll(const MouseState& state);
    void ShowMessageBox(std::string_view text, int flags, std::uint32_t time, int x, int y, int width,
                        int height, std::int32_t ok_code, std::int32_t cancel_code,
                        std::int32_t button_target);
    void ShowSystemInfo();
    void ShowScreenInfo();

    // ---- entities ----
    Entity* GetEntity(std::int32_t id);
    Entity* CreateSprite(int layer, int x, int y, std::int32_t image, int sx, int sy, int width, int height,
                         const char* name, ColourRef back);
    Entity* CreateSpriteEx(int layer, int x, int y, std::int32_t image, int sx, int sy, int width, int height,
                           int ignored, const char* name, ColourRef back);
    Entity* CreateAnimation(int layer, int x, int y, std::int32_t image, int sx, int sy, int width,
                            int height, int ignored, ParticleSpawnFunction spawn,
                            ParticleUpdateFunction update, const char* name);
    Entity* CreateText(int layer, int x, int y, int width, int height, ColourRef colour, const char* name);
    Entity* CreateQuad(int layer, int x, int y, FrameList* record, const char* name);
    void ShowEntity(Entity* entity, int show);
    int MoveEntityTo(Entity* entity, int x, int y);
    int MoveEntityBy(Entity* entity, int dx, int dy);
    int IsUnderMouse(const Entity* entity) const;
    int AddChildById(std::int32_t parent, std::int32_t child, int link_flags);
    int AddChild(Entity* parent, Entity* child, int link_flags);
    void AddPending(std::int32_t entity_id) { m_pending_entities.push_back(entity_id); }
    void FlushPending();
    const std::vector<std::int32_t>& GetPending() const { return m_pending_entities; }

    // ---- controls and buttons ----
    ControlRecord* AllocControl(std::int32_t entity_id, int flags);
    ControlRecord* NewControl();
    int BindControl(ControlRecord* record, Entity* entity, int flags);
    int UnbindControl(std::int32_t control_id);
    int SetControlHandler(ControlRecord* record, int slot, int code);
    int SetControlHandlerOffset(ControlRecord* record, int slot, int base);
    void ShowControl(ControlRecord* record, int show);
    int MoveControl(ControlRecord* record, int x, int y);
    void EnableButton(ControlRecord* record, int enable);
    void BT_SetBackColor(ControlRecord* record, ColourRef colour);
    void ResetBackColours(BUTTONFRAME* frame);
    AdvancedButton* CreateButton(std::int32_t code, std::int32_t target, int x, int y, int width, int height,
                                 int shown);
    BUTTONFRAME* CreateButtonFrame(int slots, const ButtonFrameDescription* description);
    void SetMouseHandler(unsigned slot, std::int32_t code, std::int32_t target);
    void SetHoverDelay(int ms);
    // The cursor position in logical coordinates (the name is the engine's).
    Point GetLogicalSize() const;

    // ---- events ----
    std::int32_t NewEventId() { return m_game_core.NewEventId(); }
    int PostEvent(GameEvent* event, int mode);
    int SendEvent(std::int32_t code, EventData data, std::int32_t target, int mode);

    // ---- view ----
    DisplayList& GetDisplayList() { return m_game_core.GetDisplayList(); }
    ViewRecord GetViewInfo();
    // Words 2 and 3 of the view record: the screen size.
    int GetWorldWidth();
    int GetWorldHeight();
    // Words 6 and 7: the world size.
    int GetViewWidth();
    int GetViewHeight();
    void InvalidateArea(int x, int y);
    void InvalidateAll();
    void SetInvalidateMode(int whole);
    void RunScreenEffect();
    void SetFrameInterval(int ms);
    int GetFrameInterval() const { return m_frame_interval; }

    // ---- timed effects (the Apply id, 0 when refused) ----
    int ApplyMoveFade(Entity* entity, int group, int target_x, int target_y, int speed, int maximum_speed,
                      int acceleration, double growth, int interval, std::int32_t code, EventData data,
                      std::int32_t target, int delete_when_done);
    int ApplyMove(Entity* entity, int group, int target_x, int target_y, int speed, int interval,
                  std::int32_t code, EventData data, std::int32_t target);
    int ApplyDelay(int ms, std::int32_t code, EventData data, std::int32_t target, int group);
    int ApplyCallback(int interval, std::int32_t code, EventData data, std::int32_t target, int group);
    int ApplyFrames(Entity* sprite, int mode, int count, int start_frame, int group, std::int32_t code,
                    EventData data, std::int32_t target);
    int ApplyGame(Entity* entity, int group, std::int32_t target, std::int32_t code, EventData data);
    int ApplyScale(Entity* entity, double step, double target_alpha, int group, int interval,
                   std::int32_t code, EventData data, int delete_when_done, std::int32_t target);
    int ApplyRotate(Entity* entity, int width, int height, int target_width, int target_height,
                    int width_step, int height_step, int group, int interval, std::int32_t code,
                    EventData data, std::int32_t target);
    int ApplyEntity(Entity* emitter, int group, std::int32_t code, EventData data, int flags);
    int AddApplyRaw(std::int32_t entity_id, ApplyParams params, engine::ApplyCallback callback, int group,
                    int flags, int hold, int level);
    int AddApplyRec(ApplyRequest request);
    void AddCommand(std::int32_t entity_id, int level, int mode);
    int PostApplyResult(std::int32_t apply_id, std::int32_t other);
    int HasApply(int group) const { return m_game_core.IsGroupActive(group); }

    // ---- resources ----
    ResourceManager& ResMgr();
    void* NewMem(int size, void (*free_function)(void*), int flag);
    std::int32_t* NewList(int d);
    void FreeMemList(std::span<const std::int32_t> ids, unsigned first, unsigned end);
    ImageRes* GetImageInfo(std::int32_t image);
    ImageRes* CopyImageInfo(ImageRes* out, std::int32_t image);
    FrameRect GetFrameRect(std::int32_t image, int frame);
    FrameRect GetFrameRectByName(std::string_view name, int frame);
    int SetResPath(std::string_view subdir);
    std::int32_t LoadImage(std::string_view file, int option, const char* name, ColourRef key,
                           int load_flags);
    void PreloadImage(std::string_view file, const char* name, int ignored, int load_flags);
    ScriptTextTarget* GetTextObject();

    // ---- shared text renderer ----
    RichTextRenderer* GetRichText();
    void RichTextAdd(int size, int weight, std::string_view face);
    void RichTextSetMax(ColourRef colour);
    int RichTextCount();

    // ---- drawing planes (the canvas of a text entity) ----
    int WritePlane(std::int32_t entity_id, int x, int y, std::string_view text, RichTextRenderer* renderer);
    int DrawPlane(std::int32_t entity_id, int centre_x, int centre_y, int width, int height,
                  const FrameRect& source, double angle, double alpha, ColourRef background);
    int DrawPlaneAt(std::int32_t entity_id, int left, int top, int width, int height, const FrameRect& source,
                    double angle, double alpha, ColourRef background);

protected:
    enum class Output
    {
        None,
        Logical,
        Overlay,
        Device,
    };

    // Formats and logs while logging is on.
    void LogFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The interval of an Apply: the caller's when above 0, else the frame interval.
    int StepInterval(int interval) const;
    // Adds with or without a group (level 2, hold 0).
    int QueueApply(std::int32_t target_id, ApplyParams params, engine::ApplyCallback callback, int group,
                   int flags);
    ApplyParams NewParams(int interval, std::int32_t code, EventData data, std::int32_t target);
    // The mouse state, when the engine has a mouse control.
    const MouseState* Mouse() const;
    // Moves the mouse control to a press's place when it was last told of another.
    void MoveToPress(int flags, int x, int y);
    // The click-enabled control under a point of the device; nullptr when none.
    ControlRecord* ClickableControlAt(int x, int y);
    // Whether the cursor lies outside the entity's rotated rectangle.
    bool CursorOutside(const Entity& entity) const;
    // Updates a moved entity and refreshes the mouse when it left the cursor; 1 when it is the
    // entity under the cursor.
    int AfterMove(Entity& entity);
    // The canvas of a text entity, logging `missing` when there is none.
    TextCanvas* PlaneCanvas(std::int32_t entity_id, std::string_view missing);
    // The bound entity of the control named in a mouse state, nullptr when none.
    Entity* ControlEntityOf(const EventData& data);
    void StretchToDevice();
    void DrawFctText();
    void DrawDirtyRectangles();
    void DrawButtonsOfBox(const MessageBoxRequest& request, Entity& box);
    void LogUnhandled(std::int32_t code);
    // Takes the script manager's feed from the resource manager before the core lets it go.
    void DetachScriptManager();

    int m_mouse_speed { 0 };
    int m_fixed_logical_size { 0 };
    int m_logical_width { 0 };
    int m_logical_height { 0 };
    int m_device_width { 0 };
    int m_device_height { 0 };
    Point m_window_origin {};
    int m_fct { 0 };
    GameCore m_game_core;
    PixelSurface m_logical_buffer;
    PixelSurface m_overlay_buffer;
    PixelSurface m_device_buffer;
    Output m_output { Output::None };
    Output m_frame_source { Output::None }; // the logical or overlay buffer of the last frame
    int m_fps_overlay { 0 };
    int m_rect_overlay { 0 };
    int m_ready { 0 };
    int m_log { 0 };
    std::map<int, int> m_key_remap;
    std::vector<std::int32_t> m_pending_entities;
    MouseControl* m_mouse { nullptr };
    ScriptManagerPort* m_script_manager { nullptr };
    EngineHost* m_host { nullptr };
    int m_frame_interval { 0 };
    bool m_new_frame { false };
    bool m_shut_down { false };
};

} // namespace engine
