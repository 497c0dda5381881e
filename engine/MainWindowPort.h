#pragma once
// What the engine asks of the program's main window: only whether it is visible (the engine
// skips work for a hidden window). The GUI installs the real port; without one the answer is 0.

namespace engine {

class MainWindowPort
{
public:
    virtual ~MainWindowPort() = default;
    virtual bool is_main_window_visible() const = 0;
};

// The process-wide port; `SetMainWindowPort(nullptr)` removes it.
void SetMainWindowPort(const MainWindowPort* port);
// 1 when a main window exists and is visible, else 0.
int IsMainWindowVisible();

} // namespace engine
