/*
 * Loads one background image from the chosen style's skin folder and hands it to the engine's
 * display list. LoadResources has to run first, since it sets the style name and the image handle
 * that ShowCloth uses; InitGameData then sets the same image again without reloading it. A cloth
 * that cannot be shown only leaves a line in the log.
 */
#include "ClothScene.h"

#include "engine/entities/DisplayList.h"
#include "engine/resources/ResourceManager.h"
#include "net/NkbLog.h"
#include "platform/Gbk.h"
#include "platform/Paths.h"
#include "table/app/CMJGameApp.h"
#include "table/core/GameSettings.h"

namespace table {

ClothScene::ClothScene(CMJGameApp& app) : m_app(app), m_seat_map(app)
{
    m_seat_map.SetViewKind(kViewKindEngine);
}

ClothScene::~ClothScene() = default;

void ClothScene::LoadResources()
{
    const SceneSettings settings = GameSettings(m_app.GetIniPath()).ReadSceneSettings();
    m_style = settings.styles[static_cast<std::size_t>(settings.style_index)];
    // The fallback path appends "skins/" directly, so the program folder must end with a
    // separator.
    const std::string program = m_app.GetProgramFolder();
    const std::string relative = "skins/" + m_style;
    // The folder as it is spelt on disk; the settings' spelling when there is none.
    std::string base = platform::find_below(program, relative).value_or(program + "skins/" + m_style);
    if (base.empty() || base.back() != '/')
        base.push_back('/');
    // The cloth is loaded by its bare file name, so the base path must be set before LoadImage.
    ResMgr().SetBasePath(base);
    m_cloth = LoadImage(kClothFile, 1, kClothName, engine::kKeyColour, 1);
    ShowCloth();
}

void ClothScene::InitGameData()
{
    GetDisplayList().SetFullScreenRefresh(0);
    ShowCloth();
}

void ClothScene::ShowCloth()
{
    // A handle of 0 skips the display list call, and both failures share the one log line.
    if (m_cloth == 0 || GetDisplayList().SetBackgroundImage(m_cloth, 0, 0, kClothWidth, kClothHeight,
                                                            engine::DisplayList::kBackgroundCache) == 0)
        net::Nkb_Log("the table cloth of style %s is not shown", m_style.c_str());
}

void ClothScene::LogGameMessage(std::int32_t message_id, std::span<const std::uint8_t> body)
{
    m_log.Log(message_id, body, m_seat_map.OwnChair());
}

void ClothScene::RefreshItems(int /*kind*/)
{
    InvalidateAll();
}

} // namespace table
