#include "table/app/QuliProgram.h"

#include "client/CSlidePopupDlg.h"
#include "client/ResourceSound.h"
#include "engine/audio/AudioBackend.h"
#include "engine/text/GlyphSource.h"
#include "host/media/FreeTypeGlyphSource.h"
#include "host/media/SdlAudioBackend.h"
#include "platform/qt/GuiQueue.h"
#include "script/ScriptEngine.h"
#include "table/app/CQuliApp.h"
#include "table/app/PaneTestHook.h"
#include "table/app/ProgramPorts.h"

#include <QApplication>

namespace table {

int RunQuliProgram(int argc, char** argv, const AppFactory& make_app)
{
    QApplication qt(argc, argv);
    platform::GuiQueue queue;
    engine::SetGlyphSourceFactory([] { return std::make_unique<media::FreeTypeGlyphSource>(); });
    media::SdlAudioBackend audio;
    engine::SetAudioBackend(&audio);
    client::SetResourceSoundDevice(&audio);
    BoxMessageSink messages;
    engine::SetMessageSink(&messages);
    // The engine builds its one script manager at start, which the resource manager feeds with
    // ".script" resources.
    script::InstallScriptManager();

    int result = 1;
    {
        std::unique_ptr<CQuliApp> app = make_app();
        AppMainWindowPort main_window(*app);
        engine::SetMainWindowPort(&main_window);
        app->SetCommandLine(argc > 1 ? argv[1] : "");
        std::unique_ptr<PaneTestHook> pane_places = PaneTestHook::CreateIfOn();
        const bool started = app->InitInstance();
        if (started) {
            // The window is up: the sound device starts while the table is entered.
            audio.OpenInBackground();
            qt.exec();
        }
        client::CSlidePopupDlg::CloseAll();
        pane_places.reset();
        // The views go before the settings are written and the framework cleans up.
        app->DestroyMainFrame();
        const int exit_code = app->ExitInstance();
        if (started)
            result = exit_code;
        engine::SetMainWindowPort(nullptr);
    }
    engine::SetScriptManagerFactory(nullptr);
    engine::SetMessageSink(nullptr);
    client::SetResourceSoundDevice(nullptr);
    engine::SetAudioBackend(nullptr);
    engine::SetGlyphSourceFactory(nullptr);
    return result;
}

} // namespace table
