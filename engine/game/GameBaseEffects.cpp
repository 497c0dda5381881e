// The engine object's facade for timed effects, resources, the shared text renderer and drawing
// planes. The Apply wrappers fill a parameter block (interval, completion event, the callback's
// own words) and queue it at level 2, in a group when one is given.

#include "engine/base/EngineLog.h"
#include "engine/base/FilePaths.h"
#include "engine/effects/EffectSteps.h"
#include "engine/effects/EntityEffects.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "engine/entities/ParticleEntity.h"
#include "engine/entities/TextEntity.h"
#include "engine/game/GameBase.h"
#include "engine/pictures/Palette.h"
#include "engine/pixels/BlitImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/text/RichTextRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine {

namespace {

// Turns script-style calls into queued work for the game core and gives direct access to pictures,
// memory blocks and text canvases. An effect call checks its entity, has NewParams fill the shared
// head of the parameter block, writes its own numbered words, and hands the block to QueueApply
// along with the step callback that will read them. Picture calls go through the single
// ResourceManager, which owns the records behind the ids and pointers returned here. Drawing calls
// resolve an entity id to a text canvas and paint into it immediately. Refused arguments mostly
// yield 0, null or an empty rectangle.
constexpr int kApplyLevel = 2;
constexpr int kCancelBeforeMoveLevel = 3;
constexpr int kDropEvents = 1;
constexpr int kScaled = 100;    // speeds and alphas are stored × 100
constexpr int kPerMille = 1000; // growth factors are stored × 1000
constexpr int kRaw = 0;         // AddApply: the entity's id, no hold
constexpr int kNoBudget = -1;   // ApplyFrames by time with this count runs without a time budget

// Turns a fraction into fixed point by rounding, not truncating: 0.29 × 100 lands just below 29 in
// binary, and a plain cast would store 28. Clamping comes before the cast because converting an
// out-of-range double to an integer is undefined.
std::int32_t Scaled(double value, int factor)
{
    const double scaled = std::round(value * factor);
    return static_cast<std::int32_t>(
        std::clamp(scaled, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                   static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

std::int32_t ClampToInt(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

// ---- timed effects ----

int GameBase::StepInterval(int interval) const
{
    // Zero and negative intervals both mean one step per game frame.
    return interval > 0 ? interval : m_game_core.GetFrameInterval();
}

// Callers overwrite numbered words after this returns, so anything they leave alone keeps the
// value InitApplyParams gave it.
ApplyParams GameBase::NewParams(int interval, std::int32_t code, EventData data, std::int32_t target)
{
    ApplyParams params;
    InitApplyParams(&params, m_game_core.GameClock(), interval, code, std::move(data), target);
    return params;
}

// The callback type is written engine::ApplyCallback because inside the class the plain name finds
// the member function ApplyCallback.
int GameBase::QueueApply(std::int32_t target_id, ApplyParams params, engine::ApplyCallback callback,
                         int group, int flags)
{
    // Group 0 means ungrouped. Both paths pass the same hold and level, so only the group
    // membership differs.
    if (group != 0)
        return m_game_core.AddApplyRec(target_id, std::move(params), callback, group, flags, kRaw,
                                       kApplyLevel);
    return m_game_core.AddApply(target_id, std::move(params), callback, 0, flags, kRaw, kApplyLevel);
}

// Queues a move whose speed can change on the way: top speed, acceleration and growth factor go in
// words 8 to 10, which ApplyMove leaves at their initial values for the same callback. Only speed
// is × 100 and growth × 1000; the top speed and acceleration are stored as given.
int GameBase::ApplyMoveFade(Entity* entity, int group, int target_x, int target_y, int speed,
                            int maximum_speed, int acceleration, double growth, int interval,
                            std::int32_t code, EventData data, std::int32_t target, int delete_when_done)
{
    if (!entity)
        return 0;
    // An ungrouped move first pushes a cancel command for the entity, before the new effect is
    // queued. A grouped one skips this and leaves the entity's other effects alone.
    if (group == 0)
        AddCommand(entity->GetId(), kCancelBeforeMoveLevel, kDropEvents);
    ApplyParams p = NewParams(StepInterval(interval), code, std::move(data), target);
    p[4] = target_x;
    p[5] = target_y;
    // Widened to 64 bits before multiplying: a speed of 30,000,000 gives 3,000,000,000, which
    // would overflow an int and is clamped to 2,147,483,647 instead.
    p[7] = ClampToInt(static_cast<std::int64_t>(speed) * kScaled);
    p[8] = maximum_speed;
    p[9] = acceleration;
    p[10] = Scaled(growth, kPerMille);
    const int flags = delete_when_done ? static_cast<int>(apply_flag::kDeleteTarget) : 0;
    return QueueApply(entity->GetId(), std::move(p), &ApplyMoveTo, group, flags);
}

int GameBase::ApplyMove(Entity* entity, int group, int target_x, int target_y, int speed, int interval,
                        std::int32_t code, EventData data, std::int32_t target)
{
    if (!entity)
        return 0;
    ApplyParams p = NewParams(StepInterval(interval), code, std::move(data), target);
    p[4] = target_x;
    p[5] = target_y;
    p[7] = ClampToInt(static_cast<std::int64_t>(speed) * kScaled);
    return QueueApply(entity->GetId(), std::move(p), &ApplyMoveTo, group, 0);
}

// Belongs to no entity, so the target id is 0. The wait length goes in word 1, the word
// ApplyFrames uses for its time budget, while the step interval stays at one frame.
int GameBase::ApplyDelay(int ms, std::int32_t code, EventData data, std::int32_t target, int group)
{
    ApplyParams p = NewParams(StepInterval(0), code, std::move(data), target);
    p[1] = ms;
    p[6] = 0;
    return QueueApply(0, std::move(p), &ApplyWait, group, 0);
}

int GameBase::ApplyCallback(int interval, std::int32_t code, EventData data, std::int32_t target, int group)
{
    // Bypasses StepInterval on purpose of keeping 0 as 0; going through it would stretch a zero
    // interval to a whole frame.
    ApplyParams p = NewParams(std::max(interval, 0), code, std::move(data), target);
    return QueueApply(0, std::move(p), &ReturnOne, group, 0);
}

// Plays a sprite's frames from start_frame. The sprite is moved to that frame during this call,
// before the queued effect takes its first step, and that frame's duration becomes the first
// interval.
int GameBase::ApplyFrames(Entity* sprite, int mode, int count, int start_frame, int group, std::int32_t code,
                          EventData data, std::int32_t target)
{
    if (mode < frames_mode::kByTime || mode > frames_mode::kOneFrame)
        return 0;
    // The kind is checked before the entity is wrapped as a SpriteEntity.
    if (!sprite || sprite->GetKind() != EntityKind::Sprite)
        return 0;
    SpriteEntity frames(*sprite);
    frames.SetFrame(start_frame);
    const int interval = frames.FrameDuration(frames.GetFrame());
    ApplyParams p = NewParams(interval, code, std::move(data), target);
    // Word 1 is set only for a timed run with a real count. With a strip of 400 ms, count 2 and
    // 100 ms of frames before the start frame, the budget is 400 × 2 - 100 = 700 ms.
    if (mode == frames_mode::kByTime && count != kNoBudget) {
        // The whole strip `count` times, less the frames before the start frame.
        const std::int64_t budget = static_cast<std::int64_t>(frames.TotalDuration()) * count -
                                    frames.DurationBetween(0, start_frame);
        p[1] = ClampToInt(budget);
    }
    p[7] = mode;
    p[8] = count;
    // The qualified name selects the free step function; unqualified, it would name this member
    // function.
    return QueueApply(sprite->GetId(), std::move(p), &engine::ApplyFrames, group, 0);
}

// Queues an effect that does nothing to the entity itself: the callback is ReturnOne, and the
// delete flag is what acts on the target.
int GameBase::ApplyGame(Entity* entity, int group, std::int32_t target, std::int32_t code, EventData data)
{
    if (!entity)
        return 0;
    ApplyParams p = NewParams(StepInterval(0), code, std::move(data), target);
    return QueueApply(entity->GetId(), std::move(p), &ReturnOne, group,
                      static_cast<int>(apply_flag::kDeleteTarget));
}

// Feeds ApplyFade, with both the step and the target alpha × 100, so 2.55 is stored as 255.
int GameBase::ApplyScale(Entity* entity, double step, double target_alpha, int group, int interval,
                         std::int32_t code, EventData data, int delete_when_done, std::int32_t target)
{
    if (!entity)
        return 0;
    ApplyParams p = NewParams(StepInterval(interval), code, std::move(data), target);
    p[7] = Scaled(step, kScaled);
    p[8] = Scaled(target_alpha, kScaled);
    const int flags = delete_when_done ? static_cast<int>(apply_flag::kDeleteTarget) : 0;
    return QueueApply(entity->GetId(), std::move(p), &ApplyFade, group, flags);
}

int GameBase::ApplyRotate(Entity* entity, int width, int height, int target_width, int target_height,
                          int width_step, int height_step, int group, int interval, std::int32_t code,
                          EventData data, std::int32_t target)
{
    if (!entity)
        return 0;
    // The starting size takes effect at once, even if the queued resize sits in a group;
    // ApplyResize then gets only the target size and the per-step changes, all unscaled.
    entity->SetSize(width, height);
    entity->Update();
    ApplyParams p = NewParams(StepInterval(interval), code, std::move(data), target);
    p[7] = target_width;
    p[8] = target_height;
    p[9] = width_step;
    p[10] = height_step;
    return QueueApply(entity->GetId(), std::move(p), &ApplyResize, group, 0);
}

int GameBase::ApplyEntity(Entity* emitter, int group, std::int32_t code, EventData data, int flags)
{
    if (!emitter || emitter->GetKind() != EntityKind::Particles)
        return 0;
    // Emission starts here, before queueing, so the emitter is already running whatever QueueApply
    // returns.
    ParticleEntity(*emitter).Start(1);
    ApplyParams p = NewParams(StepInterval(0), code, std::move(data), 0);
    return QueueApply(emitter->GetId(), std::move(p), &ApplyParticles, group, flags);
}

// Unlike the wrappers above, it adds no defaults: the caller supplies a complete parameter block
// plus its own hold and level, and a non-zero group still goes to AddApply.
int GameBase::AddApplyRaw(std::int32_t entity_id, ApplyParams params, engine::ApplyCallback callback,
                          int group, int flags, int hold, int level)
{
    return m_game_core.AddApply(entity_id, std::move(params), callback, group, flags, hold, level);
}

// The request is taken by value so its parameter block can be moved out without touching the
// caller's copy.
int GameBase::AddApplyRec(ApplyRequest request)
{
    return m_game_core.AddApplyRec(request.entity_id, std::move(request.params), request.callback,
                                   request.group, request.flags, request.hold, request.level);
}

void GameBase::AddCommand(std::int32_t entity_id, int level, int mode)
{
    // Commands reuse the Apply record, so the field names mislead here: successor carries the
    // entity id and waiting carries the mode. Only the low eight bits of mode survive, so 257
    // arrives as 1.
    Apply command;
    command.flags = apply_command::kCancelEntity;
    command.successor = entity_id;
    command.level = level;
    command.waiting = mode & 0xFF;
    m_game_core.PushCommand(command);
}

// Again a command in an Apply record: successor is the effect to act on and hold is the other id.
// The result is kDone regardless, so it says nothing about whether apply_id exists.
int GameBase::PostApplyResult(std::int32_t apply_id, std::int32_t other)
{
    Apply command;
    command.flags = apply_command::kSuspend;
    command.successor = apply_id;
    command.hold = other;
    m_game_core.PushCommand(command);
    return kDone;
}

// ---- resources ----

ResourceManager& GameBase::ResMgr()
{
    return ResourceManager::Instance();
}

// The last argument is ignored. The block belongs to the resource manager, so release it there, as
// GrowArray does with FreeMemRes, not with free or delete.
void* GameBase::NewMem(int size, void (*free_function)(void*), int)
{
    if (size <= 0)
        return nullptr;
    return ResMgr().NewMemRes(static_cast<std::size_t>(size), free_function);
}

std::int32_t* GameBase::NewList(int d)
{
    // Four 32-bit words: three zeros, then d.
    constexpr int kListHeaderBytes = 16;
    auto* header = static_cast<std::int32_t*>(NewMem(kListHeaderBytes, nullptr, 0));
    if (header) {
        header[0] = header[1] = header[2] = 0;
        header[3] = d;
    }
    return header;
}

// Reallocates an array obtained from the resource manager. Step 0 doubles the count (8 becomes 16,
// empty becomes 1); otherwise step is added, and a negative one shrinks (8 with -3 keeps the first
// 5). On failure it returns null and leaves the old array and *count intact, so don't overwrite
// the only pointer with the result unchecked. On success the old pointer is dead. Elements move as
// raw bytes, so they must be trivially copyable.
void* GrowArray(void* array, unsigned element_size, unsigned* count, int step)
{
    if (!count || element_size == 0) {
        WriteLogText("GrowArray错误,参数无效");
        return nullptr;
    }
    // A null array counts as empty, whatever *count holds.
    const std::uint64_t old_count = array ? *count : 0;
    std::int64_t new_count = 0;
    if (step != 0)
        new_count = static_cast<std::int64_t>(old_count) + step;
    else
        new_count = old_count == 0 ? 1 : static_cast<std::int64_t>(old_count) * 2;
    // The product could wrap only for counts beyond 32 bits, and the next test rejects those
    // separately.
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(std::max<std::int64_t>(new_count, 0)) * element_size;
    if (new_count <= 0 || new_count > std::numeric_limits<unsigned>::max() ||
        bytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        WriteDailyLog("GrowArray错误,数组尺寸越界:%u x %llu", element_size,
                      static_cast<unsigned long long>(new_count));
        return nullptr;
    }
    ResourceManager& resources = ResourceManager::Instance();
    auto* grown = static_cast<std::uint8_t*>(resources.NewMemRes(static_cast<std::size_t>(bytes), nullptr));
    if (!grown)
        return nullptr;
    // Clears the whole block first, so elements added beyond the copied ones read as zero.
    std::memset(grown, 0, static_cast<std::size_t>(bytes));
    const std::uint64_t kept = std::min(old_count, static_cast<std::uint64_t>(new_count)) * element_size;
    if (array && kept > 0)
        std::memcpy(grown, array, static_cast<std::size_t>(kept));
    // Freed only after the copy, since the old block is the source.
    if (array)
        resources.FreeMemRes(array);
    *count = static_cast<unsigned>(new_count);
    return grown;
}

// Releases ids in the half-open range from first up to end. The end is cut to the span's size, and
// zero entries are treated as empty slots.
void GameBase::FreeMemList(std::span<const std::int32_t> ids, unsigned first, unsigned end)
{
    end = std::min<unsigned>(end, static_cast<unsigned>(ids.size()));
    for (unsigned i = first; i < end; ++i)
        if (ids[i] != 0)
            ResMgr().Unregister(ids[i]);
}

ImageRes* GameBase::GetImageInfo(std::int32_t image)
{
    return ResMgr().GetRes(image);
}

ImageRes* GameBase::CopyImageInfo(ImageRes* out, std::int32_t image)
{
    // On failure out is left unwritten, so test the returned pointer before reading it.
    const ImageRes* source = GetImageInfo(image);
    if (!out || !source)
        return nullptr;
    *out = *source;
    return out;
}

FrameRect GameBase::GetFrameRect(std::int32_t image, int frame)
{
    const ImageRes* picture = GetImageInfo(image);
    if (!picture)
        return FrameRect {};
    // A frame count of 0 is treated as 1, which also keeps the modulo below from dividing by zero.
    const int frames = std::max<int>(picture->frame_count, 1);
    // Wraps in both directions, as C++ remainders keep the sign: with 4 frames, 5 gives 1 and -1
    // gives (-1 + 4) % 4 = 3.
    const int index = ((frame % frames) + frames) % frames;
    FrameRect rect;
    rect.image = image;
    rect.x = 0;
    // Frames are stacked vertically and height is that of one frame, so frame 3 of a 50-pixel-high
    // picture starts at row 150.
    rect.y = index * picture->height;
    rect.width = picture->width;
    rect.height = picture->height;
    // Points to the start of the whole picture, not to the chosen frame; users must apply y
    // themselves.
    rect.pixels = reinterpret_cast<const std::uint32_t*>(picture->pixels.data());
    return rect;
}

FrameRect GameBase::GetFrameRectByName(std::string_view name, int frame)
{
    const ImageRes* picture = ResMgr().GetImageByName(name);
    return picture ? GetFrameRect(picture->id, frame) : FrameRect {};
}

int GameBase::SetResPath(std::string_view subdir)
{
    std::string path = GetExeDir();
    path.append(subdir);
    path.push_back('/');
    // A path that is too long is logged and refused, leaving the previous base path in force.
    if (path.size() >= ResourceManager::kBasePathBytes) {
        WriteDailyLog("资源路径过长:%s", path.c_str());
        return 0;
    }
    ResMgr().SetBasePath(path);
    return 1;
}

namespace {

// Makes the key colour of a loaded picture transparent.
void ApplyColourKey(ImageRes& image, ColourRef key)
{
    image.flags |= image_flag::kTransparent;
    // Palette pictures store colour indexes, so the key has to become an index before it can be
    // compared with pixels.
    if (image.flags & (image_flag::kNamedPalette | image_flag::kIndexed)) {
        const std::uint8_t* entries = image.palette_entries();
        if (!entries)
            return;
        Palette palette;
        palette.Set(std::span<const std::uint8_t>(entries, static_cast<std::size_t>(image.palette_count) * 3),
                    image.palette_count, "");
        // Takes the closest entry, so a key colour absent from the palette still makes some entry
        // transparent.
        const int transparent = palette.NearestColour(key);
        image.transparent = static_cast<std::uint32_t>(transparent);
        // With alpha, each pixel is an index byte followed by an alpha byte. Pixels of the key
        // index get alpha 0, and others that had 0 are raised to 255 so they stay visible. Without
        // alpha, only the transparent index is recorded and the pixels are unchanged.
        if (image.flags & image_flag::kAlpha) {
            for (std::size_t i = 0; i + 1 < image.pixels.size(); i += 2) {
                if (image.pixels[i] == transparent)
                    image.pixels[i + 1] = 0;
                else if (image.pixels[i + 1] == 0)
                    image.pixels[i + 1] = 255;
            }
        }
        return;
    }
    image.flags |= image_flag::kAlpha;
    image.transparent = key;
    // Built with alpha 0 so it can be compared directly with a pixel's low 24 bits. Unlike the
    // palette case, the match must be exact.
    const std::uint32_t key_colour = MakePixel(BlueOf(key), GreenOf(key), RedOf(key), 0);
    std::uint8_t* p = image.pixels.data();
    const std::size_t bytes = image.pixels.size();
    for (std::size_t i = 0; i + 3 < bytes; i += 4) {
        std::uint32_t pixel;
        // Copying through a local value avoids alignment and aliasing trouble when reading the
        // byte buffer as 32-bit words.
        std::memcpy(&pixel, p + i, 4);
        const std::uint32_t colour = pixel & 0xFFFFFFu;
        const std::uint32_t alpha = pixel >> 24;
        // Alpha 0 on a non-key pixel becomes 255, so a picture stored with an empty alpha channel
        // doesn't vanish; partial values such as 128 are kept.
        const std::uint32_t kept = alpha == 0 ? 0xFFu : alpha;
        pixel = colour | ((colour == key_colour ? 0u : kept) << 24);
        std::memcpy(p + i, &pixel, 4);
    }
}

} // namespace

std::int32_t GameBase::LoadImage(std::string_view file, int option, const char* name, ColourRef key,
                                 int load_flags)
{
    const std::int32_t id = ResMgr().Register(file, name, ".imge", option, load_flags);
    // Passing kKeyColour as the key means no colour keying. Any other key changes the registered
    // picture in place, so later lookups of this id see the result.
    if (id == 0 || key == kKeyColour)
        return id;
    if (ImageRes* image = ResMgr().GetRes(id))
        ApplyColourKey(*image, key);
    return id;
}

void GameBase::PreloadImage(std::string_view file, const char* name, int, int load_flags)
{
    // The title must be derived the same way for the check and the registration, or a repeated
    // preload would not find the earlier one.
    std::string title = name ? std::string(name) : GetFileBaseName(file);
    if (!ResMgr().IsImageRegistered(title))
        ResMgr().Register(file, title.c_str(), ".imge", 1, load_flags);
}

ScriptTextTarget* GameBase::GetTextObject()
{
    return ResMgr().GetTextObject();
}

// ---- shared text renderer ----

RichTextRenderer* GameBase::GetRichText()
{
    return ResMgr().GetRichText();
}

// Changes the style of the one shared renderer, so it affects later WritePlane calls that pass no
// renderer of their own.
void GameBase::RichTextAdd(int size, int weight, std::string_view face)
{
    GetRichText()->SetFont(size, weight, face, 0, 0);
}

void GameBase::RichTextSetMax(ColourRef colour)
{
    GetRichText()->SetColour(colour);
}

// Returns the current font size, not a number of items.
int GameBase::RichTextCount()
{
    return GetRichText()->Style().size;
}

// ---- planes ----

TextCanvas* GameBase::PlaneCanvas(std::int32_t entity_id, std::string_view missing)
{
    Entity* entity = GetEntity(entity_id);
    // An unknown id, an entity of another kind and a text entity without a canvas all end as null,
    // and the caller's message is logged.
    TextCanvas* canvas =
        entity && entity->GetKind() == EntityKind::Text ? TextEntity(*entity).Canvas() : nullptr;
    if (!canvas)
        WriteLogText(missing);
    return canvas;
}

int GameBase::WritePlane(std::int32_t entity_id, int x, int y, std::string_view text,
                         RichTextRenderer* renderer)
{
    TextCanvas* canvas = PlaneCanvas(entity_id, "写平面错误,目标不存在!");
    if (!canvas)
        return 0;
    if (!renderer)
        renderer = GetRichText();
    renderer->DrawText(canvas->pixels.data(), canvas->width, canvas->height, x, y, text);
    return kDone;
}

// Paints a picture region onto a text entity's canvas, centred on the given point in canvas
// coordinates. It returns 0 also when the result would lie entirely off the canvas, so 0 doesn't
// always mean bad arguments.
int GameBase::DrawPlane(std::int32_t entity_id, int centre_x, int centre_y, int width, int height,
                        const FrameRect& source, double angle, double alpha, ColourRef background)
{
    TextCanvas* canvas = PlaneCanvas(entity_id, "画平面错误,目标不存在!");
    if (!canvas)
        return 0;
    // The pixels are looked up again by id; source.pixels is not used, so the rectangle needs a
    // valid image id.
    const ImageRes* image = GetImageInfo(source.image);
    if (!image)
        return 0;
    // Zero means the source's own size. This is filled in before the limit check, so a default
    // size is held to kMaxSide too.
    if (width == 0)
        width = source.width;
    if (height == 0)
        height = source.height;
    if (width < 0 || height < 0 || width > TextEntity::kMaxSide || height > TextEntity::kMaxSide)
        return 0;
    EntityTransform t;
    t.angle = angle;
    t.x = t.view_x = centre_x;
    t.y = t.view_y = centre_y;
    t.width = width;
    t.height = height;
    t.radius = EntityRadius(width, height);
    Rect bounds;
    // A rotated picture is bounded by a square around its circumscribing radius, which holds at
    // whatever angle; an unrotated one uses its exact box. Width 5 centred on 10 spans 10 - 3 = 7
    // to 12.
    if (angle != 0.0) {
        bounds = Rect { centre_x - t.radius, centre_y - t.radius, centre_x + t.radius, centre_y + t.radius };
    } else {
        bounds.left = centre_x - (width + 1) / 2;
        bounds.top = centre_y - (height + 1) / 2;
        bounds.right = bounds.left + width;
        bounds.bottom = bounds.top + height;
    }
    if (bounds.right < 0 || bounds.left >= canvas->width || bounds.top >= canvas->height || bounds.bottom < 0)
        return 0;
    PixelBuffer target { canvas->pixels.data(), canvas->width, canvas->height, 4, kKeyColour };
    BlitImage(target, t, image->view(), source.x, source.y, source.width, source.height, alpha, background);
    return kDone;
}

int GameBase::DrawPlaneAt(std::int32_t entity_id, int left, int top, int width, int height,
                          const FrameRect& source, double angle, double alpha, ColourRef background)
{
    return DrawPlane(entity_id, left + width / 2, top + height / 2, width, height, source, angle, alpha,
                     background);
}

} // namespace engine
