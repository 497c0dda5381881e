/*
 * Stores the borrowed pointer that the mouse control shows its cursor through.
 */
#include "engine/mouse/CursorPort.h"

namespace engine {

namespace {
CursorPort* g_port = nullptr;
} // namespace

void SetCursorPort(CursorPort* port)
{
    g_port = port;
}

CursorPort* GetCursorPort()
{
    return g_port;
}

} // namespace engine
