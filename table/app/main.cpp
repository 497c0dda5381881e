// quli: the table client. The lobby starts it with one argument, the hand-over line; it joins
// that table on the game server and stays until the player leaves or the table ends.
#include "client/ResourceSound.h"
#include "engine/AudioBackend.h"
#include "platform/media/SdlAudioBackend.h"
#include "platform/qt/GuiQueue.h"
#include "table/CQuliApp.h"
#include "table/ProgramPorts.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    platform::GuiQueue queue;
    media::SdlAudioBackend audio;
    engine::SetAudioBackend(&audio);
    client::SetResourceSoundDevice(&audio);
    table::BoxMessageSink messages;
    engine::SetMessageSink(&messages);

    int result = 1;
    {
        table::CQuliApp app;
        table::AppMainWindowPort main_window(app);
        engine::SetMainWindowPort(&main_window);
        app.SetCommandLine(argc > 1 ? argv[1] : "");
        const bool started = app.InitInstance();
        if (started)
            qt.exec();
        // The views go before the settings are written and the framework cleans up.
        app.DestroyMainFrame();
        const int exit_code = app.ExitInstance();
        if (started)
            result = exit_code;
        engine::SetMainWindowPort(nullptr);
    }
    engine::SetMessageSink(nullptr);
    client::SetResourceSoundDevice(nullptr);
    engine::SetAudioBackend(nullptr);
    return result;
}
