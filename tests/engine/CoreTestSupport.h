#pragma once
// Fakes for the engine core's tests: an entity directory of plain records, an engine clock on a
// fake clock, a log that records its lines, a control object that records its events, and a data
// block that counts its live instances.

#include "RecordingLog.h"
#include "engine/base/EngineClock.h"
#include "engine/base/LogSink.h"
#include "engine/core/ControlBase.h"
#include "engine/core/GameCore.h"
#include "engine/entities/EntityDirectory.h"
#include "platform/Clock.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace enginetest {

struct FakeEntity
{
    int hit_test { 0 };
    std::int32_t control { 0 };
    bool attached { true };
    int x { 0 };
    int y { 0 };
};

// Stands in for the entity map: entities are plain records, handed out as opaque pointers.
class FakeEntities final : public engine::EntityDirectory
{
public:
    std::int32_t Add(std::int32_t id, bool attached = true)
    {
        m_entities[id].attached = attached;
        return id;
    }
    FakeEntity* Get(std::int32_t id)
    {
        auto it = m_entities.find(id);
        return it == m_entities.end() ? nullptr : &it->second;
    }
    void Erase(std::int32_t id) { m_entities.erase(id); }
    int destroyed { 0 };

    engine::Entity* FindEntity(std::int32_t id) override
    {
        return reinterpret_cast<engine::Entity*>(Get(id));
    }
    bool IsEntityAttached(std::int32_t id) override { return Get(id) && Get(id)->attached; }
    int GetEntityHitTest(std::int32_t id) override { return Get(id) ? Get(id)->hit_test : 0; }
    void SetEntityHitTest(std::int32_t id, int on) override
    {
        if (Get(id))
            Get(id)->hit_test = on;
    }
    std::int32_t GetEntityControl(std::int32_t id) override { return Get(id) ? Get(id)->control : 0; }
    void SetEntityControl(std::int32_t id, std::int32_t control) override
    {
        if (Get(id))
            Get(id)->control = control;
    }
    bool FirstChildLink(std::int32_t, std::int32_t&, std::uint32_t&) override { return false; }
    void RemoveChildLink(std::int32_t, std::int32_t) override {}
    void DestroyEntityById(std::int32_t id) override
    {
        if (m_entities.erase(id))
            ++destroyed;
    }

private:
    std::map<std::int32_t, FakeEntity> m_entities;
};

// A data block that counts how many of it are alive.
struct CountedBlock
{
    static inline int alive = 0;
    int value { 0 };
    explicit CountedBlock(int v = 0) : value(v) { ++alive; }
    ~CountedBlock() { --alive; }
};

inline engine::EventData OwnedBlock(int value = 0)
{
    return engine::EventData::Owned(std::make_unique<CountedBlock>(value));
}

struct SeenEvent
{
    std::int32_t type;
    std::int32_t target;
    void* data;
};

class RecordingControl : public engine::ControlObject
{
public:
    explicit RecordingControl(int* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~RecordingControl() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }
    int OnEvent(const engine::GameEvent* event) override
    {
        seen.push_back(SeenEvent { event->type, event->target, event->data.get() });
        if (on_event)
            on_event(*event);
        return handled;
    }
    void Subscribe() override { ++subscribed; }
    void ReleaseClassData() override { ++class_data_released; }

    std::vector<SeenEvent> seen;
    std::function<void(const engine::GameEvent&)> on_event;
    int handled { 1 };
    int subscribed { 0 };
    int class_data_released { 0 };

private:
    int* m_destroyed { nullptr };
};

// A core on a fake clock and fake entities.
struct CoreFixture
{
    platform::FakeClock ticks { 1000 };
    engine::EngineClock clock { ticks };
    FakeEntities entities;
    RecordingLog log;
    engine::GameCore core { clock, entities };

    RecordingControl* Register(int* destroyed = nullptr)
    {
        return static_cast<RecordingControl*>(
            core.RegisterControlObject(std::make_unique<RecordingControl>(destroyed)));
    }
};

} // namespace enginetest
