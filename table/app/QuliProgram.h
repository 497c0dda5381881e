#pragma once
// One run of the program: Qt and the GUI queue, the devices the engine and the framework draw and
// play with (fonts, sound, message boxes, the main window's visibility), the application object
// made by the caller, its start-up, the message loop, and the orderly end (the views first, then
// the settings and the framework's clean-up). The quli program runs it with this game's
// application; test programs run it with an application that reports what it sees.

#include <functional>
#include <memory>

namespace table {

class CQuliApp;

using AppFactory = std::function<std::unique_ptr<CQuliApp>()>;

// The exit code: the application's exit result after a start, 1 when the start-up failed.
int RunQuliProgram(int argc, char** argv, const AppFactory& make_app);

} // namespace table
