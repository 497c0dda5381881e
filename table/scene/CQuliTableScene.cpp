#include "table/scene/CQuliTableScene.h"

#include "rules/CQuliGameLogic.h"

namespace table {

CQuliTableScene::CQuliTableScene(ITableHost& host, ISceneHost& services) : CMJTableScene(host, services)
{
    // What a rules object of this game installs when it is built; the table needs no other part of it.
    rules::MJ_SetRuleCallbacks(rules::CQuliGameLogic::GameCallbacks());
}

void CQuliTableScene::LoadTableResources(const std::string& style)
{
    CMJTableScene::LoadTableResources(style);
    m_result_panel = LoadPicture("结算.pps", "结算", kNoColour);
}

} // namespace table
