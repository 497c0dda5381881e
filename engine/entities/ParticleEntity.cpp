/*
 * Gives a stored entity a particle emitter and drives it. SetTexture builds the emitter and hangs
 * it on the entity's draw record, so it has to succeed before SetEmission, SetFunctions, Start or
 * Step have any effect; without an emitter they return quietly. Step then advances the emitter and
 * marks the area it touched in the display list for repainting.
 */
#include "engine/entities/ParticleEntity.h"

#include "engine/base/EngineClock.h"

namespace engine {

ParticleEmitter* ParticleEntity::Emitter() const
{
    EntityDrawRecord* record = m_entity.GetDrawRecord();
    return record ? record->data_as<ParticleEmitter>() : nullptr;
}

std::uint32_t ParticleEntity::FrameTime() const
{
    DisplayList* list = m_entity.GetDisplayList();
    // The list's clock counts only while the entity is attached; otherwise the last engine tick
    // stands in for it.
    return list && m_entity.IsAttached() ? list->Now() : GetLastTickMs();
}

bool ParticleEntity::SetTexture(const ImageLookup& images, std::int32_t image, int x, int y, int width,
                                int height)
{
    m_entity.FreeDrawRecord();
    const ImageRes* picture = images ? images(image) : nullptr;
    if (!picture)
        return false;
    const ImageView view = picture->view();

    auto emitter = std::make_unique<ParticleEmitter>();
    emitter->SetTexture(view, x, y, width, height, GetLastTickMs());
    auto record = std::make_unique<EntityDrawRecord>();
    record->kind = EntityKind::Particles;
    record->image = image;
    record->data_size = kDataSize;
    // The size is read here because the std::move below leaves the local emitter pointer empty.
    record->width = emitter->texture_width;
    record->height = emitter->texture_height;
    record->data = std::move(emitter);
    record->extra = 2;
    m_entity.SetDrawRecord(std::move(record));
    return true;
}

void ParticleEntity::SetEmission(std::int32_t count, std::int32_t period,
                                 std::unique_ptr<ParticlePresetParams> block)
{
    // The block is handed on only when an emitter exists; otherwise it is destroyed with the
    // parameter on return.
    if (ParticleEmitter* e = Emitter())
        e->SetEmission(count, period, std::move(block));
}

void ParticleEntity::SetFunctions(ParticleSpawnFunction spawn, ParticleUpdateFunction update)
{
    if (ParticleEmitter* e = Emitter())
        e->SetFunctions(spawn, update, GetLastTickMs());
}

void ParticleEntity::Start(int armed)
{
    if (ParticleEmitter* e = Emitter())
        e->Start(armed, FrameTime());
}

void ParticleEntity::Step(std::uint32_t now)
{
    ParticleEmitter* e = Emitter();
    if (!e)
        return;
    const int layer = m_entity.GetDisplayLayer();
    e->layer = layer;
    DisplayList* list = m_entity.GetDisplayList();
    if (now == 0)
        now = list ? list->Now() : GetLastTickMs();
    Rect area = e->Step(now, m_entity.GetX(), m_entity.GetY());
    // The emitter has already advanced at this point, so an entity with no list or a negative
    // layer is still stepped, just not repainted.
    if (!list || layer < 0 || area.empty())
        return;
    if (list->ClipToView(layer, area)) {
        list->InvalidateRect(area.left, area.top, area.right, area.bottom);
        list->InvalidateItem(layer, m_entity.GetHandle());
    }
}

} // namespace engine
