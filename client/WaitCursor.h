#pragma once
// The wait cursor for the life of a scope, as the blocking steps of the client show it. Scopes
// nest; without a GUI application it does nothing.

namespace client {

class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_set { false };
};

} // namespace client
