/*
 * Each kind works on a stored entity by way of the typed data in its draw record, and does nothing
 * or returns a neutral value when that data is missing or of another kind. Set-up code builds a
 * record and gives it to the entity, which owns it from then on; later calls edit the data in
 * place. Sprites choose a frame by source offset, quad animations leave stepping to a function
 * supplied by the display list, and clones refer to their source by handle and layer.
 */
#include "engine/entities/EntityKinds.h"

#include "engine/entities/KeyFrames.h"
#include "engine/resources/ResourceManager.h"

namespace engine {

namespace {

constexpr std::int32_t kListExtra = 2;

// The pointer leads into the entity's record and is dead once that record is replaced or freed, so
// fetch it afresh after such a call.
template <typename T> T* OwnData(const Entity& entity)
{
    const EntityDrawRecord* record = entity.GetDrawRecord();
    return record ? record->data_as<T>() : nullptr;
}

// A list handed over with kOwnsLists is held by the state and freed with it, or when another list
// replaces it; a list passed without the bit stays its caller's.
void AdoptList(FrameListState& state, FrameList* list, std::uint32_t flags)
{
    const bool owns = list && (flags & frame_flag::kOwnsLists);
    // The same list needs its own path: `reset` with the pointer already held would delete the
    // list while it is still in use. Two null pointers also end here, harmlessly.
    if (state.owned_list.get() == list) {
        if (!owns)
            (void)state.owned_list.release(); // taken back by the caller
        return;
    }
    // Any list held before is deleted here; a borrowed new list leaves the owner empty.
    state.owned_list.reset(owns ? list : nullptr);
}

} // namespace

ImageLookup DefaultImageLookup()
{
    // The resource manager is asked on each call, so no picture pointer is kept in the function.
    return [](std::int32_t id) -> const ImageRes* { return ResourceManager::Instance().GetRes(id); };
}

DrawFreeFunction FreeFunctionForKind(EntityKind kind)
{
    switch (kind) {
    case EntityKind::Plane:
    case EntityKind::Sprite:
    case EntityKind::QuadAnim:
    case EntityKind::Points:
    case EntityKind::RecordList:
    case EntityKind::Clone:
    case EntityKind::Text:
    case EntityKind::Particles:
        return DefaultFreeObject;
    // A value outside the enumeration gets no release function. `Entity::SetDrawRecord` then skips
    // that call, and destroying the record still frees its data.
    default:
        return nullptr;
    }
}

// ---- sprite ----

SpriteData* SpriteEntity::Data() const
{
    return OwnData<SpriteData>(m_entity);
}

const ImageRes* SpriteEntity::Image() const
{
    // Looked up again each time: a replaced or unloaded picture must not be read through an old
    // pointer.
    SpriteData* data = Data();
    // Image id 0 means no picture, so the lookup is not called for it.
    if (!data || data->image == 0 || !m_images)
        return nullptr;
    data->bound = m_images(data->image);
    return data->bound;
}

void SpriteEntity::SetImage(std::int32_t image, int sx, int sy, int frame_width, int frame_height,
                            ColourRef back)
{
    SpriteData* data = Data();
    // An existing sprite record is reused, which keeps the pointer held by the display item valid.
    if (!data) {
        auto record = std::make_unique<EntityDrawRecord>();
        auto owned = std::make_unique<SpriteData>();
        // The raw pointer is taken before the move; moving a `unique_ptr` leaves the object where
        // it is, so `data` stays good.
        data = owned.get();
        record->data = std::move(owned);
        m_entity.SetDrawRecord(std::move(record));
    }
    *data = SpriteData {};
    data->image = image;
    data->source_x = sx;
    data->source_y = sy;
    data->frame_width = frame_width;
    data->frame_height = frame_height;
    data->back_colour = back;
    data->frame = 0;
    data->bound = image != 0 && m_images ? m_images(image) : nullptr;
    EntityDrawRecord* record = m_entity.GetDrawRecord();
    record->kind = EntityKind::Sprite;
    record->image = image;
    record->data_size = kDataSize;
    record->width = frame_width;
    record->height = frame_height;
    // The back colour is held twice, here and in the sprite data; `SetBackColour` must change both
    // as well.
    record->extra = static_cast<std::int32_t>(back);
}

// The unnamed argument is ignored; everything else goes to `SetImage`.
void SpriteEntity::SetImageArgs(std::int32_t image, int sx, int sy, int frame_width, int frame_height, int,
                                ColourRef back)
{
    SetImage(image, sx, sy, frame_width, frame_height, back);
}

ColourRef SpriteEntity::GetBackColour() const
{
    const SpriteData* data = Data();
    return data ? data->back_colour : kKeyColour;
}

void SpriteEntity::SetBackColour(ColourRef colour)
{
    if (SpriteData* data = Data()) {
        data->back_colour = colour;
        m_entity.GetDrawRecord()->extra = static_cast<std::int32_t>(colour);
    }
}

int SpriteEntity::GetFrame() const
{
    const SpriteData* data = Data();
    return data ? data->frame : 0;
}

int SpriteEntity::GetFrameCount() const
{
    const ImageRes* image = Image();
    return image ? image->frame_count : 0;
}

int SpriteEntity::ShowFrame(int frame, bool update)
{
    SpriteData* data = Data();
    const ImageRes* image = Image();
    const int count = GetFrameCount();
    // The test for a zero count also protects the modulo below.
    if (!data || !image || count == 0)
        return 0;
    // Frame numbers wrap: with 8 frames, 10 becomes 2, and at an image height of 64 the source
    // starts at y = 128.
    data->frame = static_cast<std::uint16_t>(frame % count);
    data->source_x = 0;
    data->source_y = data->frame * image->height;
    if (update)
        m_entity.Update();
    // An image without a duration table reports 0 here, although `FrameDuration` would give its
    // default for the same frame.
    if (image->durations.empty())
        return 0;
    return FrameDuration(data->frame);
}

int SpriteEntity::SetFrame(int n)
{
    // Only the low 16 bits count, so 65537 selects the same frame as 1. The mask also keeps the
    // number from being negative.
    return ShowFrame(n & 0xffff, true);
}

int SpriteEntity::NextFrame()
{
    // The frame advances even when the entity is not on screen; only the display update is saved.
    const bool on_screen = m_entity.TestDisplayFlags() && m_entity.GetShown();
    return ShowFrame(GetFrame() + 1, on_screen);
}

int SpriteEntity::FrameDuration(int index) const
{
    const ImageRes* image = Image();
    if (!Data() || !image)
        return 0;
    // No table at all means the default time for every index, while an index outside an existing
    // table yields 0.
    if (image->durations.empty())
        return kDefaultFrameMs;
    if (index < 0 || static_cast<std::size_t>(index) >= image->durations.size())
        return 0;
    return image->durations[static_cast<std::size_t>(index)];
}

int SpriteEntity::TotalDuration() const
{
    const int count = GetFrameCount();
    // A picture with a single frame is not an animation and has no total time.
    if (!Data() || count <= 1)
        return 0;
    int total = 0;
    for (int i = 0; i < count; ++i)
        total += FrameDuration(i);
    return total;
}

int SpriteEntity::DurationBetween(int a, int b) const
{
    const int count = GetFrameCount();
    // The range includes `a` and excludes `b`: with durations 100, 50, 70, the call (0, 2) gives
    // 150. Since `b` must be below the count, the last frame's own time is never part of the sum.
    if (!Data() || count <= 1 || b >= count || a >= b || a < 0)
        return 0;
    int sum = 0;
    for (int i = a; i < b; ++i)
        sum += FrameDuration(i);
    return sum;
}

int SpriteEntity::FrameAtTime(std::uint32_t elapsed)
{
    const int count = GetFrameCount();
    if (elapsed == 0 || !Data() || count <= 1)
        return 0;
    const int total = TotalDuration();
    // A total of zero would make the modulo below divide by zero.
    if (total <= 0)
        return 0;
    // Time repeats after each full run. With durations 100, 50, 70 the total is 220, so 350 leaves
    // 130; the running sum reaches 100, then 150, which exceeds 130 and picks frame 1.
    const std::uint32_t r = elapsed % static_cast<std::uint32_t>(total);
    std::uint32_t cumulative = 0;
    int frame = count - 1;
    for (int i = 0; i < count; ++i) {
        cumulative += static_cast<std::uint32_t>(std::max(FrameDuration(i), 0));
        if (cumulative > r) {
            frame = i;
            break;
        }
    }
    // An unchanged frame gives 0 and causes no display update, so 0 does not signal failure.
    if (frame == GetFrame())
        return 0;
    return SetFrame(frame);
}

// ---- quad animation ----

FrameListState* QuadAnimEntity::State() const
{
    return OwnData<FrameListState>(m_entity);
}

int QuadAnimEntity::SetAnimation(FrameList* list, double speed, std::uint32_t flags)
{
    m_entity.FreeDrawRecord();
    auto record = std::make_unique<EntityDrawRecord>();
    record->kind = EntityKind::QuadAnim;
    record->data_size = kDataSize;
    record->data = std::make_unique<FrameListState>();
    if (list && !list->keys.empty())
        record->image = list->keys.front().image;
    // The record must be installed first, because `SetAnimationRecord` finds the state through the
    // entity.
    m_entity.SetDrawRecord(std::move(record));
    return SetAnimationRecord(list, speed, flags);
}

// Swaps the list inside the existing record and rewinds playback. The result is the same number
// whether or not the list was accepted.
int QuadAnimEntity::SetAnimationRecord(FrameList* list, double speed, std::uint32_t flags)
{
    FrameListState* state = State();
    if (!list || !state)
        return 999999;
    SumKeyDurations(*list);
    EntityDrawRecord* record = m_entity.GetDrawRecord();
    // A list without keys leaves the image recorded earlier in place.
    if (!list->keys.empty())
        record->image = list->keys.front().image;
    record->width = list->frame_width;
    record->height = list->frame_height;
    // This may free the list that `state->list` still points to, so nothing should read that
    // pointer before the next line replaces it.
    AdoptList(*state, list, flags);
    state->list = list;
    state->speed = speed;
    // The flags are replaced as a whole, so playback stops unless the new ones include `kPlaying`
    // or `Play` is called again.
    state->flags = flags;
    state->start = 0;
    state->key_index = 0;
    state->offset = 0;
    state->current = 1;
    state->image = 0;
    return 999999;
}

void QuadAnimEntity::Step(std::uint32_t now)
{
    FrameListState* state = State();
    DisplayList* list = m_entity.GetDisplayList();
    // Without a state, a display list or a stepping function, the call has no effect.
    if (state && list && list->Drawers().step_keyframes)
        list->Drawers().step_keyframes(*state, now);
}

void QuadAnimEntity::Play()
{
    if (FrameListState* state = State())
        state->flags |= frame_flag::kPlaying;
}

int QuadAnimEntity::IsPlaying() const
{
    const FrameListState* state = State();
    return state && (state->flags & frame_flag::kPlaying) ? 1 : 0;
}

// ---- point list ----

PointListData* PointsEntity::Data() const
{
    return OwnData<PointListData>(m_entity);
}

void PointsEntity::Setup()
{
    // Calling this again discards the points gathered so far.
    m_entity.FreeDrawRecord();
    auto data = std::make_unique<PointListData>();
    data->pool =
        std::make_unique<BlockPool>(4 * static_cast<std::int32_t>(sizeof(std::int32_t)), kItemsPerBlock);
    auto record = std::make_unique<EntityDrawRecord>();
    record->kind = EntityKind::Points;
    record->data_size = kDataSize;
    record->data = std::move(data);
    record->extra = kListExtra;
    m_entity.SetDrawRecord(std::move(record));
}

// ---- record list ----

RecordListData* Kind512Entity::Data() const
{
    return OwnData<RecordListData>(m_entity);
}

void Kind512Entity::Setup(std::span<const Kind512Record> records)
{
    m_entity.FreeDrawRecord();
    auto record = std::make_unique<EntityDrawRecord>();
    record->kind = EntityKind::RecordList;
    record->data_size = kDataSize;
    // The records are copied, so the caller's span need not outlive the call; an empty span gives
    // an empty list.
    record->data =
        std::make_unique<RecordListData>(std::vector<Kind512Record>(records.begin(), records.end()));
    record->extra = kListExtra;
    m_entity.SetDrawRecord(std::move(record));
}

// ---- clone ----

CloneData* CloneEntity::Data() const
{
    return OwnData<CloneData>(m_entity);
}

int CloneEntity::SetSource(Entity* source, int copy)
{
    // Refusing clones as sources rules out chains and loops of clones drawing each other.
    if (!source || source->GetKind() == EntityKind::Clone || source == &m_entity)
        return 0;
    CloneData* data = Data();
    if (!data) {
        auto record = std::make_unique<EntityDrawRecord>();
        record->kind = EntityKind::Clone;
        record->data_size = kDataSize;
        auto owned = std::make_unique<CloneData>();
        data = owned.get();
        record->data = std::move(owned);
        m_entity.SetDrawRecord(std::move(record));
    }
    // Handle and layer are copied once. The source should be attached beforehand, and if it is
    // registered anew with other values, this has to be called again.
    data->handle = source->GetHandle();
    data->layer = source->GetDisplayLayer();
    if (copy) {
        // Size, angle and alpha are taken over once, through the setters, so the clone's linked
        // children follow. Position and depth remain the clone's own.
        m_entity.SetSize(source->GetWidth(), source->GetHeight());
        m_entity.SetAngle(source->GetAngle());
        m_entity.SetAlpha(source->GetAlpha());
        m_entity.Update();
    }
    return 1;
}

} // namespace engine
