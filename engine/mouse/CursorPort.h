#pragma once
// Where the mouse control's cursor goes: the host view shows it. A cursor is either one of the
// system's shapes (by its Windows id: 32512 arrow, 32513 text beam, 32514 busy, 32649 hand) or a
// value the resource manager keeps under a name. Without a port nothing is shown.

#include <cstdint>

namespace engine {

namespace system_cursor {
inline constexpr std::int32_t kArrow = 32512;
inline constexpr std::int32_t kIBeam = 32513;
inline constexpr std::int32_t kWait = 32514;
inline constexpr std::int32_t kHand = 32649;
} // namespace system_cursor

struct Cursor
{
    enum class Source
    {
        System,
        Resource
    };
    Source source { Source::System };
    std::int32_t id { system_cursor::kArrow };
    friend bool operator==(const Cursor&, const Cursor&) = default;
};

class CursorPort
{
public:
    virtual ~CursorPort() = default;
    virtual void set_cursor(const Cursor& cursor) = 0;
};

// The process-wide port (borrowed); `SetCursorPort(nullptr)` removes it.
void SetCursorPort(CursorPort* port);
CursorPort* GetCursorPort();

} // namespace engine
